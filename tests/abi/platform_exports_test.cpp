// The exports that need no runtime, as a host calls them.

#include "orvex/runtime/platform.h"

#include "tests/abi/abi_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace OrvexAbiTest;

// Gives the process a home and data folders of its own, so that the instance lock,
// the videos folder and the thumbnail cache never touch the user's.
class PlatformExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's final name over the trailing X characters, so pattern has to
        // be a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/orvex-abi-platform-XXXXXX";
        // A fatal failure in SetUp keeps the test body from running, so no body runs against the
        // folders the process was started with.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        // The last argument replaces a value that is already set, whether it came from the user's
        // environment or from the previous test's folder. This has to happen before the test body
        // calls an export that looks up a folder.
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    }
    void TearDown() override
    {
        // The lock belongs to the library and not to an object of the test, so it is given back
        // here before its file is removed with the folder. A test that took no lock may still come
        // through here, as a release with nothing held has no effect to undo.
        orvex_runtime_application_instance_release();
        // With an error code the removal reports a failure instead of throwing, so a leftover file
        // does not fail the test.
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }

    fs::path home_;
};

// Two refusals in a row give two records to compare. The correlation id has to grow by exactly
// one, which works as a check because no other export is called between them.
TEST_F(PlatformExports, RefusedStatusesAreCompleteRecordsAndDisposeClearsThem)
{
    OrvexRuntimeStatus first = orvex_runtime_platform_permission_get_count(nullptr);
    OrvexRuntimeStatus second = orvex_runtime_platform_permission_get_count(nullptr);
    EXPECT_EQ(first.size, 184u);
    EXPECT_EQ(first.code, 1u);
    EXPECT_EQ(first.category, 1u);
    EXPECT_EQ(first.severity, 3u);
    EXPECT_EQ(first.recoverability, 2u);
    EXPECT_EQ(first.nativeError, 0u);
    // The process id sits in the upper 32 bits: for process 4242 the value is 4242 * 2^32 plus the
    // lower half, and the shift gives 4242 back. The lower half is not checked.
    EXPECT_EQ(first.processThreadId >> 32, static_cast<std::uint64_t>(getpid()));
    EXPECT_EQ(second.correlationId, first.correlationId + 1);
    EXPECT_EQ(Text(first.message), u"Platform permission count output is invalid.");
    EXPECT_EQ(Text(first.component), u"Orvex");
    // The nested text carries its own size even when it holds nothing, and its owner is then null.
    EXPECT_EQ(first.technicalDetails.size, 32u);
    EXPECT_EQ(first.technicalDetails.owner, nullptr);

    orvex_runtime_status_dispose(&first);
    EXPECT_TRUE(IsClearedWithSize(first, 184));
    // A second dispose has to find a cleared record and leave it as it is, with the size still in
    // place.
    orvex_runtime_status_dispose(&first);
    EXPECT_TRUE(IsClearedWithSize(first, 184));
    orvex_runtime_status_dispose(&second);
    orvex_runtime_status_dispose(nullptr);
}

TEST_F(PlatformExports, PermissionsAreNotApplicableHere)
{
    std::uint32_t count = 0;
    ASSERT_EQ(CodeOf(orvex_runtime_platform_permission_get_count(&count)), 0u);
    // This has to stop the test on failure: the loop runs up to count, and names has just four
    // entries to index.
    ASSERT_EQ(count, 4u);
    const std::u16string names[] = {u"Screen Recording", u"Camera", u"Microphone", u"Accessibility"};
    for (std::uint32_t index = 0; index < count; ++index)
    {
        OrvexRuntimePlatformPermissionDescriptor descriptor{};
        // The caller states the record's size before the call; the next test shows that 95 and 97
        // are refused.
        descriptor.size = 96;
        ASSERT_EQ(CodeOf(orvex_runtime_platform_permission_get(index, &descriptor)), 0u) << index;
        EXPECT_EQ(descriptor.size, 96u);
        // Kinds start at 1 while indexes start at 0, so index 0 gives kind 1 and index 3 gives
        // kind 4.
        EXPECT_EQ(descriptor.kind, index + 1);
        EXPECT_EQ(descriptor.state, ORVEX_RUNTIME_PERMISSION_STATE_NOT_APPLICABLE);
        EXPECT_EQ(descriptor.canRequest, 0u);
        EXPECT_EQ(descriptor.canOpenSettings, 0u);
        EXPECT_EQ(descriptor.reserved0, 0u);
        EXPECT_EQ(Text(descriptor.displayName), names[index]);
        EXPECT_GT(descriptor.instruction.length, 0u);
        // The terminator lies just past the counted length, so a host can use the text either by
        // its length or as a terminated string.
        EXPECT_EQ(descriptor.instruction.data[descriptor.instruction.length], u'\0');
        // The startup flag is pinned for the last entry, Accessibility; for the other three its
        // value is left open.
        if (index == 3)
        {
            EXPECT_EQ(descriptor.requiredBeforeStartup, 0u);
        }
        orvex_runtime_platform_permission_descriptor_dispose(&descriptor);
        // This dispose clears the size as well, unlike the status dispose, which leaves 184
        // behind. A host that reuses the descriptor has to set 96 again first.
        EXPECT_TRUE(IsClearedWithSize(descriptor, 0));
        orvex_runtime_platform_permission_descriptor_dispose(&descriptor);
        EXPECT_TRUE(IsClearedWithSize(descriptor, 0));
    }
    orvex_runtime_platform_permission_descriptor_dispose(nullptr);

    // Starting from 7 shows that the 1 read below was written by the call and was not there
    // before.
    std::uint32_t satisfied = 7;
    EXPECT_EQ(CodeOf(orvex_runtime_platform_permissions_startup_satisfied(&satisfied)), 0u);
    EXPECT_EQ(satisfied, 1u);
    EXPECT_EQ(CodeOf(orvex_runtime_platform_permissions_startup_satisfied(nullptr)), 1u);
}

TEST_F(PlatformExports, PermissionDescriptorRefusalsLeaveTheRecordUntouched)
{
    // 95 and 97 lie on either side of the accepted 96, so the size has to match exactly; a larger
    // record is refused too.
    for (const std::uint32_t size : {0u, 95u, 97u})
    {
        auto descriptor = Patterned<OrvexRuntimePlatformPermissionDescriptor>(size);
        // The copy taken before the call is what shows that a refusal wrote nothing into the
        // record.
        const auto before = descriptor;
        EXPECT_EQ(CodeOf(orvex_runtime_platform_permission_get(0, &descriptor)), 1u) << size;
        EXPECT_TRUE(SameBytes(descriptor, before)) << size;
    }
    EXPECT_EQ(CodeOf(orvex_runtime_platform_permission_get(0, nullptr)), 1u);

    // The record itself is valid here, so the refusal is about the index: 4 is one past the last
    // of the four entries. It has a code of its own, 4, where a bad record gives 1.
    OrvexRuntimePlatformPermissionDescriptor missing{};
    missing.size = 96;
    OrvexRuntimeStatus status = orvex_runtime_platform_permission_get(4, &missing);
    EXPECT_EQ(status.code, 4u);
    EXPECT_EQ(Text(status.message), u"Platform permission was not found.");
    orvex_runtime_status_dispose(&status);
    EXPECT_TRUE(IsClearedWithSize(missing, 96));
}

// Collects what the permission callback reports. The fields are atomic, so a callback may write
// them from another thread, and 99 stands for a state that has not been reported.
struct CallbackLog
{
    std::atomic<int> calls{0};
    std::atomic<std::uint32_t> state{99};
};

// The context is the address of a CallbackLog handed to the export together with this function, so
// that log has to outlive the callback.
void RecordState(void* context, std::uint32_t state)
{
    auto* log = static_cast<CallbackLog*>(context);
    // The state is stored before the count goes up, so a reader that sees the new count also sees
    // the state that belongs to it.
    log->state = state;
    ++log->calls;
}

TEST_F(PlatformExports, PermissionRequestsCheckTheirKinds)
{
    // One row holds a kind and the status code expected from each of the three exports that take
    // it.
    struct Case
    {
        std::uint32_t kind;
        std::uint32_t request;
        std::uint32_t openSettings;
        std::uint32_t requestForUse;
    };
    // Kinds 1 to 4 are accepted for a request and for opening settings, but a request for use
    // takes just 2 and 3. Kind 4 therefore gives 0, 0 and 1, while 0, 5 and the largest value are
    // refused by all three.
    const Case cases[] = {
        {0, 1, 1, 1}, {1, 0, 0, 1}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 1}, {5, 1, 1, 1}, {0xFFFFFFFFu, 1, 1, 1},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(CodeOf(orvex_runtime_platform_permission_request(item.kind)), item.request) << item.kind;
        EXPECT_EQ(CodeOf(orvex_runtime_platform_permission_open_settings(item.kind)), item.openSettings) << item.kind;
        CallbackLog log;
        EXPECT_EQ(CodeOf(orvex_runtime_platform_permission_request_for_use(item.kind, RecordState, &log)),
                  item.requestForUse)
            << item.kind;
        if (item.requestForUse == 0)
        {
            // The count is read straight after the call, so on success the callback has to have
            // run already, and exactly once.
            EXPECT_EQ(log.calls.load(), 1) << item.kind;
            EXPECT_EQ(log.state.load(), ORVEX_RUNTIME_PERMISSION_STATE_NOT_APPLICABLE) << item.kind;
        }
        else
        {
            // A refused request is reported through the status alone; the callback must not run.
            EXPECT_EQ(log.calls.load(), 0) << item.kind;
        }
    }
    OrvexRuntimeStatus invalid = orvex_runtime_platform_permission_request(0);
    EXPECT_EQ(Text(invalid.message), u"Platform permission request is invalid.");
    orvex_runtime_status_dispose(&invalid);
    // Kind 2 is valid, so the missing callback is what gets refused.
    EXPECT_EQ(CodeOf(orvex_runtime_platform_permission_request_for_use(2, nullptr, nullptr)), 1u);
}

TEST_F(PlatformExports, FeatureCatalogAnswersForThisMachine)
{
    // The record starts with other contents, so the cleared result shows that the export wrote
    // over them and did not just leave an empty record alone.
    OrvexRuntimePlatformFeatureCatalog catalog = Patterned<OrvexRuntimePlatformFeatureCatalog>(32);
    ASSERT_EQ(CodeOf(orvex_runtime_platform_feature_catalog_get(&catalog)), 0u);
    // No window can be kept out of screen capture here; nothing else applies either.
    EXPECT_TRUE(IsClearedWithSize(catalog, 32));

    for (const std::uint32_t size : {0u, 31u, 33u})
    {
        auto refused = Patterned<OrvexRuntimePlatformFeatureCatalog>(size);
        const auto before = refused;
        EXPECT_EQ(CodeOf(orvex_runtime_platform_feature_catalog_get(&refused)), 1u) << size;
        EXPECT_TRUE(SameBytes(refused, before));
    }
    EXPECT_EQ(CodeOf(orvex_runtime_platform_feature_catalog_get(nullptr)), 1u);
}

TEST_F(PlatformExports, SingleInstanceIsPrimaryTwiceAndHasNoActivationYet)
{
    std::uint32_t primary = 9;
    ASSERT_EQ(CodeOf(orvex_runtime_application_instance_acquire(&primary)), 0u);
    EXPECT_EQ(primary, 1u);
    primary = 9;
    // Asking again while the lock is held has to give the same answer: the process does not lose
    // to its own lock.
    ASSERT_EQ(CodeOf(orvex_runtime_application_instance_acquire(&primary)), 0u);
    EXPECT_EQ(primary, 1u);
    // This path follows from XDG_DATA_HOME, which SetUp points at the data folder below home_.
    EXPECT_TRUE(fs::exists(home_ / "data/Orvex/application-instance.lock"));

    std::uint32_t activated = 9;
    // With no activation waiting, the call succeeds and writes 0 over the 9.
    EXPECT_EQ(CodeOf(orvex_runtime_application_activation_consume(&activated)), 0u);
    EXPECT_EQ(activated, 0u);

    // Releasing twice is allowed, and asking for an activation afterwards still succeeds with 0
    // although no lock is held.
    orvex_runtime_application_instance_release();
    orvex_runtime_application_instance_release();
    activated = 9;
    EXPECT_EQ(CodeOf(orvex_runtime_application_activation_consume(&activated)), 0u);
    EXPECT_EQ(activated, 0u);

    EXPECT_EQ(CodeOf(orvex_runtime_application_instance_acquire(nullptr)), 1u);
    EXPECT_EQ(CodeOf(orvex_runtime_application_activation_consume(nullptr)), 1u);
}

TEST_F(PlatformExports, RecordingFolderIsTheVideosFolder)
{
    OrvexRuntimeOwnedString folder{};
    // The record goes in with size 0 and comes back with 32, so this export sets the size itself
    // and does not demand it from the caller.
    ASSERT_EQ(CodeOf(orvex_runtime_recording_default_folder(&folder)), 0u);
    const std::string expected = (home_ / "Videos").string();
    // Widening byte by byte is correct because the path is plain ASCII: the fixed pattern, the
    // characters mkdtemp picks and the folder name.
    EXPECT_EQ(Text(folder), std::u16string(expected.begin(), expected.end()));
    EXPECT_EQ(folder.size, 32u);

    orvex_runtime_owned_string_dispose(&folder);
    EXPECT_TRUE(IsClearedWithSize(folder, 32));
    orvex_runtime_owned_string_dispose(&folder);
    EXPECT_TRUE(IsClearedWithSize(folder, 32));
    orvex_runtime_owned_string_dispose(nullptr);
    OrvexRuntimeStatus refused = orvex_runtime_recording_default_folder(nullptr);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(Text(refused.message), u"The recording folder could not be selected. Close this window and try again.");
    orvex_runtime_status_dispose(&refused);
}

TEST_F(PlatformExports, ThumbnailsAreTheImageBytesOrNothing)
{
    // Ten bytes that start like a PNG file but hold no picture, so getting them back unchanged
    // shows that the export neither decodes nor scales the file.
    const std::vector<char> image = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n', 'x', 'y'};
    const fs::path file = home_ / "clip.png";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the export reads it.
    std::ofstream(file, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    const std::string narrow = file.string();
    const std::u16string path(narrow.begin(), narrow.end());

    OrvexRuntimeOwnedBuffer thumbnail{};
    thumbnail.size = 32;
    ASSERT_EQ(CodeOf(orvex_runtime_file_browser_thumbnail(path.c_str(), 128, &thumbnail)), 0u);
    // A wrong length has to end the test here, because memcmp below reads as many bytes as the
    // image has.
    ASSERT_EQ(thumbnail.length, image.size());
    EXPECT_EQ(std::memcmp(thumbnail.data, image.data(), image.size()), 0);

    orvex_runtime_owned_buffer_dispose(&thumbnail);
    EXPECT_TRUE(IsClearedWithSize(thumbnail, 32));
    orvex_runtime_owned_buffer_dispose(&thumbnail);
    EXPECT_TRUE(IsClearedWithSize(thumbnail, 32));
    orvex_runtime_owned_buffer_dispose(nullptr);

    const std::u16string missing = path + u".gone.png";
    // A file that does not exist, like the null path below, counts as having no preview: the call
    // succeeds and the record is empty. Of the calls here, just the one without an output record
    // is refused.
    ASSERT_EQ(CodeOf(orvex_runtime_file_browser_thumbnail(missing.c_str(), 128, &thumbnail)), 0u);
    EXPECT_TRUE(IsClearedWithSize(thumbnail, 32));
    ASSERT_EQ(CodeOf(orvex_runtime_file_browser_thumbnail(nullptr, 128, &thumbnail)), 0u);
    EXPECT_TRUE(IsClearedWithSize(thumbnail, 32));

    OrvexRuntimeStatus refused = orvex_runtime_file_browser_thumbnail(path.c_str(), 128, nullptr);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(Text(refused.message), u"Preview is unavailable.");
    orvex_runtime_status_dispose(&refused);
}

TEST_F(PlatformExports, GetExportsOverwriteWhatTheRecordHeld)
{
    // The host disposes a record before it hands it in again, so a get export writes
    // its answer over whatever the record holds and never reads it: a record left
    // uninitialised past its size is filled like an empty one.
    auto descriptor = Patterned<OrvexRuntimePlatformPermissionDescriptor>(96);
    ASSERT_EQ(CodeOf(orvex_runtime_platform_permission_get(1, &descriptor)), 0u);
    EXPECT_EQ(descriptor.kind, 2u);
    EXPECT_EQ(descriptor.reserved0, 0u);
    EXPECT_EQ(Text(descriptor.displayName), u"Camera");
    // Copies the record with its pointers, not its texts. The next get overwrites descriptor
    // without freeing what it held, so the Camera texts live on through this copy and both records
    // have to be disposed.
    OrvexRuntimePlatformPermissionDescriptor earlier = descriptor;
    ASSERT_EQ(CodeOf(orvex_runtime_platform_permission_get(2, &descriptor)), 0u);
    EXPECT_EQ(Text(descriptor.displayName), u"Microphone");
    EXPECT_EQ(Text(earlier.displayName), u"Camera");
    orvex_runtime_platform_permission_descriptor_dispose(&earlier);
    orvex_runtime_platform_permission_descriptor_dispose(&descriptor);

    auto folder = Patterned<OrvexRuntimeOwnedString>(0);
    ASSERT_EQ(CodeOf(orvex_runtime_recording_default_folder(&folder)), 0u);
    const std::string expected = (home_ / "Videos").string();
    EXPECT_EQ(folder.size, 32u);
    EXPECT_EQ(Text(folder), std::u16string(expected.begin(), expected.end()));
    orvex_runtime_owned_string_dispose(&folder);

    const fs::path file = home_ / "still.png";
    // The hex escape ends before the P, which is no hex digit, so the literal is four bytes long.
    std::ofstream(file, std::ios::binary) << "\x89PNG";
    const std::string narrow = file.string();
    const std::u16string path(narrow.begin(), narrow.end());
    auto thumbnail = Patterned<OrvexRuntimeOwnedBuffer>(0);
    ASSERT_EQ(CodeOf(orvex_runtime_file_browser_thumbnail(path.c_str(), 64, &thumbnail)), 0u);
    EXPECT_EQ(thumbnail.size, 32u);
    ASSERT_EQ(thumbnail.length, 4u);
    EXPECT_EQ(std::memcmp(thumbnail.data, "\x89PNG", 4), 0);
    orvex_runtime_owned_buffer_dispose(&thumbnail);
    // The record was disposed on the line before, so overwriting it here loses no buffer.
    thumbnail = Patterned<OrvexRuntimeOwnedBuffer>(32);
    ASSERT_EQ(CodeOf(orvex_runtime_file_browser_thumbnail(nullptr, 64, &thumbnail)), 0u);
    EXPECT_TRUE(IsClearedWithSize(thumbnail, 32));
}

TEST_F(PlatformExports, InvalidTextBecomesTheBoundaryFailureNotAnException)
{
    // 0xDC00 is the second half of a surrogate pair with no first half before it, so the path is
    // not valid UTF-16.
    const char16_t loneSurrogate[] = {u'/', char16_t(0xDC00), u'\0'};
    OrvexRuntimeOwnedBuffer thumbnail{};
    OrvexRuntimeStatus status = orvex_runtime_file_browser_thumbnail(loneSurrogate, 64, &thumbnail);
    // Code 8 and category 255 set this failure apart from a refused argument, which has 1 for
    // both.
    EXPECT_EQ(status.code, 8u);
    EXPECT_EQ(status.category, 255u);
    EXPECT_EQ(status.severity, 3u);
    EXPECT_EQ(status.recoverability, 2u);
    EXPECT_EQ(Text(status.message), u"The operation could not be completed.");
    orvex_runtime_status_dispose(&status);
    // The record went in with size 0, so a size of 32 shows that the export had emptied it
    // although the call failed.
    EXPECT_TRUE(IsClearedWithSize(thumbnail, 32));
}

// Uses no fixture, because these calls look up no folder.
TEST(OwnedValueExports, DisposeNeverFilledRecordsAndNull)
{
    OrvexRuntimeOwnedList list{};
    list.size = 40;
    orvex_runtime_owned_list_dispose(&list);
    EXPECT_TRUE(IsClearedWithSize(list, 40));
    orvex_runtime_owned_list_dispose(nullptr);

    OrvexRuntimeValue value{};
    // The value's size is left at 0 on purpose of the check: the dispose has to write 56 itself,
    // whatever it finds.
    value.kind = 3;
    value.field8 = 42;
    orvex_runtime_value_dispose(&value);
    EXPECT_TRUE(IsClearedWithSize(value, 56));
    orvex_runtime_value_dispose(nullptr);

    // A status whose size field the host damaged is cleared over its whole size.
    OrvexRuntimeStatus status{};
    status.size = 3;
    status.code = 9;
    orvex_runtime_status_dispose(&status);
    EXPECT_TRUE(IsClearedWithSize(status, 184));
}

} // namespace
