/*
 * Drives the OMT runtime wrapper against the staged payload, whose stub controls can inject
 * frames, refuse calls and report what the library was given. The first tests cover loading, which
 * is shared by the whole process, then discovery and receiver creation. The loopback fixture
 * connects a receiver to a sender by address, and its tests send a frame, receive it and compare.
 * Stub switches outlive a single call, so the tests turn each one off again right after the call
 * it is meant for.
 */
#include "runtime/media/ndi/OmtRuntime.h"

#include "tests/media/support/OmtTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;
namespace Lib = Orvex::Native::Media::OmtLibrary;

// UYVY packs two bytes per pixel, which is where the strides below come from: 1920 pixels give
// 3840 bytes, 4 pixels give 8.
constexpr std::uint32_t kUyvy = Lib::FourCc('U', 'Y', 'V', 'Y');

// A sender and a receiver of the staged payload connected to it.
class OmtRuntimeLoopback : public testing::Test
{
protected:
    // The sender comes first, so that its address exists when the receiver connects. A failed
    // assertion here skips the test body, but TearDown still runs; destroying a handle that was
    // never filled succeeds, so it adds no second failure.
    void SetUp() override
    {
        OmtSenderSettings sender;
        sender.name = name_;
        ASSERT_TRUE(runtime_.CreateSender(sender, sender_).Succeeded());
        OmtReceiverSettings receiver;
        receiver.address = std::wstring(address_.begin(), address_.end());
        ASSERT_TRUE(runtime_.CreateReceiver(receiver, receiver_).Succeeded());
    }
    void TearDown() override
    {
        EXPECT_TRUE(runtime_.DestroyReceiver(receiver_).Succeeded());
        EXPECT_TRUE(runtime_.DestroySender(sender_).Succeeded());
    }

    // The mask 7 is 1 + 2 + 4, the frame kinds for metadata, video and audio, so by default
    // whichever of them comes next is returned.
    OmtReceiveResult ReceiveOne(std::uint32_t types = 7) { return runtime_.Receive(receiver_, types, 5000); }

    // Members are initialized in the order they are declared, so the name must stay above the
    // address computed from it. The name is made unique to keep one test's sender apart from
    // another's.
    std::wstring name_ = UniqueOmtName(L"Loopback");
    std::string address_ = OmtAddressOf(name_);
    OmtRuntime runtime_ = StagedOmtRuntime();
    OmtSenderHandle sender_;
    OmtReceiverHandle receiver_;
    OmtStubControls stub_;
};

// Runs in the child process of a death test and does not return: exit code 0 means that the checks
// held, 1 that one did not, 2 that the library failed to load. The storage variable is removed
// first, so a value inherited from the parent cannot pass for one set by the runtime.
void LoadWithStorageInAFreshProcess(const fs::path& dataHome)
{
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    ::unsetenv("OMT_STORAGE_PATH");
    OmtRuntime runtime = StagedOmtRuntime();
    if (runtime.Load().Failed())
    {
        std::exit(2);
    }
    const fs::path expected = dataHome / "Orvex" / "Media" / "Transport";
    OmtStubControls stub;
    // The runtime sets this variable in its own process, so it can be read back here once Load has
    // returned.
    const char* announced = std::getenv("OMT_STORAGE_PATH");
    const bool named = announced != nullptr && fs::path(announced) == expected;
    // The library saw the folder when it was loaded, and it exists.
    const bool seen = stub.StorageAtLoad() == expected.string() && fs::is_directory(expected);
    // The discovery server is cleared at the first load.
    const bool server = stub.DiscoveryServer().empty();
    std::exit(named && seen && server ? 0 : 1);
}

TEST(OmtRuntimeBinding, TheStorageFolderIsAnnouncedBeforeTheFirstLoad)
{
    ScratchFolder scratch;
    // The threadsafe style starts the test binary again for the child instead of only forking. A
    // plain fork would inherit a library that an earlier test had already loaded, and the first
    // load could no longer be observed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadWithStorageInAFreshProcess(scratch.Path()), testing::ExitedWithCode(0), "");
}

TEST(OmtRuntimeBinding, InstancesShareOnePayloadAndAnotherIsRefused)
{
    OmtRuntime first = StagedOmtRuntime();
    OmtRuntime second = StagedOmtRuntime();
    ASSERT_TRUE(first.Load().Succeeded());
    ASSERT_TRUE(second.Load().Succeeded());

    // The same codec library, byte for byte, in another folder.
    ScratchFolder scratch;
    // Only the path of the codec differs. The copy passes the check of the binaries, which shows
    // that the later refusal is about a second location and not about the content.
    OmtRuntimePaths other = StagedOmt();
    const fs::path copy = scratch.Path() / "libvmx.so";
    fs::copy_file(other.codecLibrary, copy);
    other.codecLibrary = copy;
    ASSERT_TRUE(ValidateLockedOmtRuntimeBinaries(other).Succeeded());
    OmtRuntime elsewhere(other);
    const MediaResult refused = elsewhere.Load();
    EXPECT_EQ(refused.code, MediaErrorCode::Unavailable);
    EXPECT_EQ(refused.message, L"Media operation could not be completed.");
    EXPECT_FALSE(elsewhere.Loaded());

    // The loaded state travels with the move. The source object can still be called, and Load on
    // it answers with a message key instead of loading again.
    OmtRuntime moved = std::move(first);
    EXPECT_TRUE(moved.Loaded());
    const MediaResult empty = first.Load();
    EXPECT_EQ(empty.messageKey, L"native.3700068fefc3d1b0");
}

TEST(OmtRuntimeBinding, NullHandlesNeedNoLoadAndMissingFilesFailIt)
{
    // The scratch folder is empty, so these paths name files that do not exist. Destroying null
    // handles must succeed before the library is touched; the load itself comes last, because it
    // is the step that fails.
    ScratchFolder scratch;
    OmtRuntimePaths missing;
    missing.directory = scratch.Path();
    missing.runtimeLibrary = scratch.Path() / "libomt.so";
    missing.codecLibrary = scratch.Path() / "libvmx.so";
    OmtRuntime runtime(missing);
    OmtReceiverHandle receiver;
    OmtSenderHandle sender;
    EXPECT_TRUE(runtime.DestroyReceiver(receiver).Succeeded());
    EXPECT_TRUE(runtime.DestroySender(sender).Succeeded());
    EXPECT_FALSE(runtime.Loaded());
    EXPECT_TRUE(runtime.Load().Failed());
}

TEST(OmtRuntimeBinding, DiscoveryNamesSendersByAddressAndMarksTextThatIsNotUtf8)
{
    OmtRuntime runtime = StagedOmtRuntime();
    const std::wstring name = UniqueOmtName(L"Discovery");
    OmtSenderHandle sender;
    ASSERT_TRUE(runtime.CreateSender({name, OmtQuality::High}, sender).Succeeded());
    OmtStubControls stub;
    // The byte 0xFF cannot occur in UTF-8, so this entry cannot be decoded. It stays in the list
    // under a placeholder name and does not fail the discovery of the others.
    stub.AddDiscoveryEntry("\xff\xfe not text");
    const OmtDiscoveryResult found = runtime.DiscoverSources(0);
    stub.AddDiscoveryEntry("");
    ASSERT_TRUE(found.result.Succeeded());
    const std::string address = OmtAddressOf(name);
    const std::wstring wide(address.begin(), address.end());
    bool listed = false;
    bool invalid = false;
    // Other senders may be listed as well, so the loop looks for the two expected entries and does
    // not compare the whole list. A sender found this way has its address as its name too.
    for (const OmtSource& source : found.sources)
    {
        listed = listed || (source.name == wide && source.address == wide);
        invalid = invalid || source.name == L"<invalid UTF-8>";
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(invalid);
    EXPECT_EQ(stub.SenderProduct(address), "OrvexStudio");

    std::wstring announced;
    ASSERT_TRUE(runtime.GetSenderAddress(sender, announced).Succeeded());
    EXPECT_EQ(announced, wide);
    // The variable still holds the address from the call before. An empty answer counts as success
    // and must overwrite that old value.
    stub.EmptySenderAddress(true);
    const MediaResult empty = runtime.GetSenderAddress(sender, announced);
    stub.EmptySenderAddress(false);
    EXPECT_TRUE(empty.Succeeded());
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(runtime.DestroySender(sender).Succeeded());

    // The probe works from the paths alone and reports discovery and sender separately, beside the
    // overall result.
    const OmtRuntimeProbe probe = ProbeLockedOmtRuntime(StagedOmt());
    EXPECT_TRUE(probe.result.Succeeded());
    EXPECT_TRUE(probe.discoveryVerified);
    EXPECT_TRUE(probe.senderVerified);
    EXPECT_EQ(probe.packageVersion, L"1.0.0.16");
}

TEST(OmtRuntimeBinding, ReceiverFlagsGoToCreationOrAfterIt)
{
    OmtRuntime runtime = StagedOmtRuntime();
    OmtStubControls stub;
    OmtReceiverSettings settings;
    settings.address = L"omt://stub/nobody";
    settings.preferredVideoFormat = 5;
    settings.suggestedQuality = OmtQuality::Medium;

    // Flags 6, that is 2 + 4, are handed over whole when the receiver is created, so no later call
    // to set them is made.
    settings.flags = 6;
    OmtReceiverHandle receiver;
    // The stub's counter may already have been raised by earlier receivers, so only the difference
    // is compared.
    int before = stub.SetFlagsCalls();
    ASSERT_TRUE(runtime.CreateReceiver(settings, receiver).Succeeded());
    EXPECT_EQ(stub.LastCreateFlags(), 6);
    EXPECT_EQ(stub.LastCreatePreferredFormat(), 5);
    EXPECT_EQ(stub.LastSuggestedQuality(), 50);
    EXPECT_EQ(stub.SetFlagsCalls(), before);
    EXPECT_TRUE(runtime.DestroyReceiver(receiver).Succeeded());

    // Flag 1 takes the other path: creation gets 0, and a single call afterwards sets 1.
    settings.flags = 1;
    before = stub.SetFlagsCalls();
    ASSERT_TRUE(runtime.CreateReceiver(settings, receiver).Succeeded());
    EXPECT_EQ(stub.LastCreateFlags(), 0);
    EXPECT_EQ(stub.SetFlagsCalls(), before + 1);
    EXPECT_EQ(stub.LastSetFlags(), 1);
    EXPECT_TRUE(runtime.DestroyReceiver(receiver).Succeeded());

    // When the library gives no receiver, the caller gets Unavailable and a handle that stays
    // null.
    stub.RefuseReceivers(true);
    const MediaResult refused = runtime.CreateReceiver(settings, receiver);
    stub.RefuseReceivers(false);
    EXPECT_EQ(refused.code, MediaErrorCode::Unavailable);
    EXPECT_EQ(refused.messageKey, L"native.8ed6471388f89652");
    EXPECT_FALSE(static_cast<bool>(receiver));

    // Three bad arguments, each with its own key: an empty address, an address that has no UTF-8
    // form because 0xD800 is a lone surrogate, and a null receiver.
    settings.address.clear();
    EXPECT_EQ(runtime.CreateReceiver(settings, receiver).messageKey, L"native.91736b67b31f199a");
    settings.address = std::wstring(1, static_cast<wchar_t>(0xD800));
    EXPECT_EQ(runtime.CreateReceiver(settings, receiver).messageKey, L"native.0b898aaa40a83dc9");
    EXPECT_EQ(runtime.Receive({}, 7, 0).result.messageKey, L"native.OmtRuntime.8e36a999c899");
}

TEST_F(OmtRuntimeLoopback, AVideoFrameWithoutRateOrAspectGoesOutAsThirtyFramesAndItsShape)
{
    // One full frame, 3840 bytes for each of 1080 rows. The frame only points into this vector, so
    // it has to outlive the sends.
    std::vector<std::uint8_t> pixels(3840 * 1080, 0x42);
    // Rate and aspect ratio are left unset on purpose. The receiving side then sees 30/1 and width
    // over height, here 1920 / 1080 or about 1.78.
    OmtSenderVideoFrame frame;
    frame.width = 1920;
    frame.height = 1080;
    frame.codec = kUyvy;
    frame.stride = 3840;
    frame.timestamp = 99;
    frame.dataLength = static_cast<std::int32_t>(pixels.size());
    frame.data = pixels.data();
    frame.metadata = "<m/>";
    ASSERT_TRUE(runtime_.SendVideoFrame(sender_, frame).Succeeded());
    const OmtReceiveResult received = ReceiveOne();
    ASSERT_TRUE(received.result.Succeeded());
    ASSERT_EQ(received.frameKind, 2);
    EXPECT_EQ(received.video.frameRateN, 30);
    EXPECT_EQ(received.video.frameRateD, 1);
    EXPECT_FLOAT_EQ(received.video.aspectRatio, 1920.0f / 1080.0f);
    EXPECT_EQ(received.video.timestamp, 99);
    EXPECT_EQ(received.video.data, pixels);
    // The NUL the library carries is not part of the text.
    EXPECT_EQ(received.video.metadata, "<m/>");

    OmtSenderStatsSnapshot stats;
    ASSERT_TRUE(runtime_.GetSenderStats(sender_, stats).Succeeded());
    EXPECT_EQ(stats.videoCounters[2], 1);
    EXPECT_EQ(stats.connections, 1);
    OmtReceiverStatsSnapshot received_stats;
    ASSERT_TRUE(runtime_.GetReceiverStats(receiver_, received_stats).Succeeded());
    // The library's 1st, 2nd, 5th, 6th, 7th, 8th and 9th counters, in that order.
    EXPECT_EQ(received_stats.videoCounters, (OmtCounters{100, 200, 501, 600, 700, 800, 900}));
    EXPECT_EQ(received_stats.audioCounters[0], 1000);

    frame.stride = 0;
    EXPECT_EQ(runtime_.SendVideoFrame(sender_, frame).messageKey, L"native.c7049c4cff165baa");
    // The stride is still 0 here, yet the key differs from the one above: the null sender is
    // noticed before the frame is looked at.
    EXPECT_EQ(runtime_.SendVideoFrame({}, frame).messageKey, L"native.4009be9d54314b5c");
}

TEST_F(OmtRuntimeLoopback, VideoIsCopiedIntoTheBufferReleasedLastAndOtherFramesTakeNone)
{
    RecycledFrameBuffers buffers(2);
    std::vector<std::uint8_t> released(64, 0xEE);
    // Taken before the move, which hands over the allocation without copying it. Finding this
    // address again later proves that the same memory was used.
    const std::uint8_t* const lent = released.data();
    buffers.Give(std::move(released));

    // A metadata frame goes first. Had it taken the lent buffer, the video frame after it could
    // not end up at that address.
    ASSERT_TRUE(runtime_.SendMetadataFrame(sender_, {0, "<m/>"}).Succeeded());
    ASSERT_EQ(runtime_.Receive(receiver_, 7, 5000, buffers).frameKind, 1);

    // 16 bytes fit into the 64 of the lent buffer, so no new allocation is needed. The result must
    // have the size of the frame, without the leftover 0xEE bytes.
    std::vector<std::uint8_t> pixels(8 * 2, 0x42);
    OmtSenderVideoFrame frame;
    frame.width = 4;
    frame.height = 2;
    frame.codec = kUyvy;
    frame.stride = 8;
    frame.dataLength = static_cast<std::int32_t>(pixels.size());
    frame.data = pixels.data();
    ASSERT_TRUE(runtime_.SendVideoFrame(sender_, frame).Succeeded());
    const OmtReceiveResult video = runtime_.Receive(receiver_, 7, 5000, buffers);
    ASSERT_EQ(video.frameKind, 2);
    // The frame's bytes alone, in the released allocation, which the buffers no longer keep.
    EXPECT_EQ(video.video.data, pixels);
    EXPECT_EQ(video.video.data.data(), lent);
    // A capacity of 0 shows that nothing was kept: the received frame now owns the memory.
    EXPECT_EQ(buffers.Take().capacity(), 0u);

    // With one too small for the frame, the copy is whole.
    buffers.Give(std::vector<std::uint8_t>(4, 0xEE));
    ASSERT_TRUE(runtime_.SendVideoFrame(sender_, frame).Succeeded());
    EXPECT_EQ(runtime_.Receive(receiver_, 7, 5000, buffers).video.data, pixels);
}

TEST_F(OmtRuntimeLoopback, AudioMustBePlanarFloatAndRefusalsAreCodeSix)
{
    // Two channels of 480 floats make 960 samples, or 3840 bytes.
    std::vector<float> samples(2 * 480, 0.5f);
    OmtSenderAudioFrame audio;
    audio.sampleRate = 48000;
    audio.channels = 2;
    audio.samplesPerChannel = 480;
    audio.codec = Lib::FourCc('F', 'P', 'A', '2');
    audio.dataLength = static_cast<std::int32_t>(samples.size() * sizeof(float));
    audio.data = reinterpret_cast<const std::uint8_t*>(samples.data());
    // The count is compared after the refusal to show that an unsupported format is turned away
    // before the library's send is called.
    const int calls = stub_.SendCalls();
    const MediaResult unsupported = runtime_.SendAudioFrame(sender_, audio);
    EXPECT_EQ(unsupported.message, L"Media transport audio format is not supported.");
    EXPECT_EQ(unsupported.messageKey, L"native.84e3025952f88588");
    EXPECT_EQ(stub_.SendCalls(), calls);

    audio.codec = Lib::kPlanarFloatAudio;
    ASSERT_TRUE(runtime_.SendAudioFrame(sender_, audio).Succeeded());
    const OmtReceiveResult received = ReceiveOne();
    ASSERT_EQ(received.frameKind, 4);
    EXPECT_EQ(received.audioChannels, 2);
    EXPECT_EQ(received.audioSamplesPerChannel, 480);
    EXPECT_EQ(received.audioData.size(), samples.size() * sizeof(float));

    // Now the format is fine and the library itself says no. That gives OperationFailed, with
    // separate keys for audio and metadata.
    stub_.RefuseSends(true);
    const MediaResult rejected = runtime_.SendAudioFrame(sender_, audio);
    const MediaResult metadataRejected = runtime_.SendMetadataFrame(sender_, {0, "x"});
    stub_.RefuseSends(false);
    EXPECT_EQ(rejected.code, MediaErrorCode::OperationFailed);
    EXPECT_EQ(rejected.messageKey, L"native.1a74216ac8618475");
    EXPECT_EQ(metadataRejected.messageKey, L"native.da9f03c1fcac903b");
    EXPECT_EQ(runtime_.SendMetadataFrame(sender_, {}).messageKey, L"native.4410ebc979aa6412");
    audio.samplesPerChannel = 0;
    EXPECT_EQ(runtime_.SendAudioFrame(sender_, audio).messageKey, L"native.1c5f824de4e2667d");
}

TEST_F(OmtRuntimeLoopback, MetadataLosesOneTrailingNulAtMost)
{
    ASSERT_TRUE(runtime_.SendMetadataFrame(sender_, {7, "<tally/>"}).Succeeded());
    const OmtReceiveResult sent = ReceiveOne();
    ASSERT_EQ(sent.frameKind, 1);
    EXPECT_EQ(sent.metadataText, "<tally/>");
    EXPECT_EQ(sent.metadataTimestamp, 7);

    // The literal has four bytes with its NUL. Length 4 includes the NUL, which is removed; length
    // 3 ends at c, which must stay. Both give abc.
    for (const std::int32_t length : {4, 3})
    {
        Lib::MediaFrame frame{};
        frame.type = Lib::kFrameMetadata;
        frame.data = "abc";
        frame.dataLength = length;
        stub_.QueueFrame(address_, frame);
        const OmtReceiveResult queued = ReceiveOne(1);
        ASSERT_EQ(queued.frameKind, 1) << length;
        EXPECT_EQ(queued.metadataText, "abc") << length;
    }
    // Receiving nothing is not an error: the result succeeds and frame kind 0 tells the caller
    // that there is no frame. A negative wait is accepted too.
    const OmtReceiveResult nothing = runtime_.Receive(receiver_, 7, -1);
    EXPECT_TRUE(nothing.result.Succeeded());
    EXPECT_EQ(nothing.frameKind, 0);
}

} // namespace
