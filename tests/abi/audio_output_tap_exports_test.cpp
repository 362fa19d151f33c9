// The output tap exports, through the shared library, on a runtime whose audio graph
// mixes: the records' contracts, the registration's checks, and blocks read from a
// master tap with a buffer that fits and one that does not.

#include "orvex/runtime/audio.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace OrvexLifecycleTest;

// Limits how long ReadBlock polls. A block that arrives ends the wait at once, so a passing run
// does not use it up.
constexpr auto kBlockWait = std::chrono::seconds(20);
// The record checks' own texts name the interface contract, which the status wording
// filter keeps from the user.
constexpr const char16_t* kContractRefusal = u"Request could not be completed.";

// The defaults ask for bus 0 and the default depth. Fields not named here stay zero, which means
// no exclusions and no flags, and the id is kept as a pointer that must outlive the call.
OrvexRuntimeAudioOutputTapRegisterArgs RegisterArgs(const char16_t* tapId, std::uint32_t busId = 0,
                                                    std::uint32_t depth = 0)
{
    OrvexRuntimeAudioOutputTapRegisterArgs args{};
    args.size = sizeof(args);
    args.tapId = tapId;
    args.busId = busId;
    args.queueDepth = depth;
    return args;
}

// The record points into the vector, which must neither be resized nor go away while the record is
// in use. The capacity counts single floats and not frames, so a stereo block of 480 frames needs
// 960.
OrvexRuntimeAudioOutputTapReadArgs ReadArgs(const char16_t* tapId, std::vector<float>& buffer)
{
    OrvexRuntimeAudioOutputTapReadArgs args{};
    args.size = sizeof(args);
    args.tapId = tapId;
    args.samples = buffer.empty() ? nullptr : buffer.data();
    args.sampleCapacity = static_cast<std::uint32_t>(buffer.size());
    return args;
}

class AudioOutputTapExports : public LifecycleRuntime
{
protected:
    // Reads until a block arrives or the wait is over; the last read's outcome.
    Outcome ReadBlock(OrvexRuntimeAudioOutputTapReadArgs& args)
    {
        const auto deadline = std::chrono::steady_clock::now() + kBlockWait;
        for (;;)
        {
            const Outcome outcome = Take(orvex_runtime_audio_read_output_tap(runtime, &args));
            // An empty queue is a success with block sequence 0, so that pair alone means "try
            // again". A refusal ends the loop because repeating it would hide the outcome the
            // caller wants to see, and a timeout still returns success, so callers have to look at
            // blockSequence too.
            if (outcome.code != ORVEX_RUNTIME_STATUS_SUCCESS || args.blockSequence != 0 ||
                std::chrono::steady_clock::now() > deadline)
            {
                return outcome;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(AudioOutputTapExports, RecordsOutOfContractAreRefusedBeforeTheHandleIsLookedAt)
{
    // A zero handle is used for the whole test, so a refusal with the contract text can only come
    // from the check of the record.
    const OrvexRuntimeHandle none{};
    std::vector<float> buffer(8);
    struct RegisterCase
    {
        const char* name;
        OrvexRuntimeAudioOutputTapRegisterArgs args;
    };
    std::vector<RegisterCase> registers;
    for (const std::uint32_t size : {47u, 49u, 0u})
    {
        auto args = RegisterArgs(u"tap");
        args.size = size;
        registers.push_back({"size", args});
    }
    registers.push_back({"no id", RegisterArgs(nullptr)});
    auto counted = RegisterArgs(u"tap");
    // The array pointer is still null, so the count claims an entry that is not there.
    counted.excludedInputCount = 1;
    registers.push_back({"count without array", counted});
    auto flagged = RegisterArgs(u"tap");
    flagged.flags = 1;
    registers.push_back({"flags", flagged});
    for (const RegisterCase& item : registers)
    {
        SCOPED_TRACE(item.name);
        const Outcome outcome = Take(orvex_runtime_audio_register_output_tap(none, &item.args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, kContractRefusal);
    }
    EXPECT_EQ(Code(orvex_runtime_audio_register_output_tap(none, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    for (const std::uint32_t size : {127u, 129u})
    {
        SCOPED_TRACE(size);
        auto args = OrvexAbiTest::Patterned<OrvexRuntimeAudioOutputTapReadArgs>(size);
        // The pattern would leave a meaningless pointer here, so a real id is set. The copy is
        // taken afterwards and includes it, which keeps the comparison exact.
        args.tapId = u"tap";
        const auto before = args;
        const Outcome outcome = Take(orvex_runtime_audio_read_output_tap(none, &args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, kContractRefusal);
        EXPECT_TRUE(OrvexAbiTest::SameBytes(args, before));
    }
    auto flaggedRead = ReadArgs(u"tap", buffer);
    flaggedRead.flags = 2;
    EXPECT_EQ(Take(orvex_runtime_audio_read_output_tap(none, &flaggedRead)).message, kContractRefusal);
    EXPECT_EQ(Code(orvex_runtime_audio_read_output_tap(none, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // 24 is the accepted size of a removal record, as the next record shows; the loop tries one
    // byte less and one byte more.
    for (const std::uint32_t size : {23u, 25u})
    {
        SCOPED_TRACE(size);
        OrvexRuntimeAudioOutputTapRemoveArgs args{size, 0, u"tap", 0, 0};
        const Outcome outcome = Take(orvex_runtime_audio_remove_output_tap(none, &args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, kContractRefusal);
    }
    // The size is right this time, so the null id is what gets refused.
    OrvexRuntimeAudioOutputTapRemoveArgs noId{24, 0, nullptr, 0, 0};
    EXPECT_EQ(Take(orvex_runtime_audio_remove_output_tap(none, &noId)).message, kContractRefusal);
}

TEST_F(AudioOutputTapExports, RegistrationChecksItsBusIdAndExclusionsAndPassesTheRestToTheGraph)
{
    // The graph has nine buses, 0 to 8, so 9 is the first id out of range; the registration on bus
    // 8 shows that the last one is still taken.
    auto unknownBus = RegisterArgs(u"bus-9", 9);
    Outcome outcome = Take(orvex_runtime_audio_register_output_tap(runtime, &unknownBus));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, u"Audio output tap registration specified an unknown bus id.");
    auto lastBus = RegisterArgs(u"bus-8", 8);
    EXPECT_EQ(Code(orvex_runtime_audio_register_output_tap(runtime, &lastBus)), ORVEX_RUNTIME_STATUS_SUCCESS);

    // An empty id gets a text of its own that reaches the user, while a null id is refused earlier
    // with the general contract text.
    auto emptyId = RegisterArgs(u"");
    outcome = Take(orvex_runtime_audio_register_output_tap(runtime, &emptyId));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, u"Audio output tap registration requires a tap id and zero flags.");

    // One more than the limit of 4096. The same vector serves the accepted case below with a count
    // of 4096, and as all its entries are one id, it also shows that repeated exclusions are
    // allowed.
    const std::vector<const char16_t*> many(4097, u"guest");
    auto tooMany = RegisterArgs(u"mix-minus");
    tooMany.excludedInputIds = many.data();
    tooMany.excludedInputCount = many.size();
    outcome = Take(orvex_runtime_audio_register_output_tap(runtime, &tooMany));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, u"Audio output tap exclusions are invalid.");

    // One empty entry spoils the whole list, even after a good one, so the exclusions are not
    // applied in part.
    const char16_t* const withEmpty[] = {u"guest", u""};
    auto emptyEntry = RegisterArgs(u"mix-minus");
    emptyEntry.excludedInputIds = withEmpty;
    emptyEntry.excludedInputCount = 2;
    outcome = Take(orvex_runtime_audio_register_output_tap(runtime, &emptyEntry));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, u"Audio output tap exclusions are invalid.");

    // Nothing was registered under that id, so the graph takes it now (it refuses a
    // second tap of one id); 4096 exclusions are within this contract.
    auto accepted = RegisterArgs(u"mix-minus");
    accepted.excludedInputIds = many.data();
    accepted.excludedInputCount = 4096;
    EXPECT_EQ(Code(orvex_runtime_audio_register_output_tap(runtime, &accepted)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The record is the same as on the line above and valid in itself; only the id, now taken,
    // makes the difference.
    EXPECT_NE(Code(orvex_runtime_audio_register_output_tap(runtime, &accepted)), ORVEX_RUNTIME_STATUS_SUCCESS);

    // Depth 0 stands for 64, which the graph takes; a depth beyond its bound it refuses.
    auto defaultDepth = RegisterArgs(u"depth-0", 0, 0);
    EXPECT_EQ(Code(orvex_runtime_audio_register_output_tap(runtime, &defaultDepth)), ORVEX_RUNTIME_STATUS_SUCCESS);
    auto deep = RegisterArgs(u"depth-4097", 0, 4097);
    // The last test registers a depth of 4096 with success, so 4097 is the first depth refused.
    // The general text shows that the graph refused it, after the record had passed its own
    // checks.
    outcome = Take(orvex_runtime_audio_register_output_tap(runtime, &deep));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, u"Audio operation could not be completed.");

    // Removing a tap that does not exist is a success, so cleanup code can run without knowing
    // what was registered.
    OrvexRuntimeAudioOutputTapRemoveArgs never{24, 0, u"never-registered", 0, 0};
    EXPECT_EQ(Code(orvex_runtime_audio_remove_output_tap(runtime, &never)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeAudioOutputTapRemoveArgs emptyRemove{24, 0, u"", 0, 0};
    EXPECT_EQ(Take(orvex_runtime_audio_remove_output_tap(runtime, &emptyRemove)).message,
              u"Audio output tap removal requires a tap id and zero flags.");
}

TEST_F(AudioOutputTapExports, AMasterTapDeliversMixBlocksAndABufferTooSmallLosesOnlyThatBlock)
{
    // The value -7 marks samples that no call has written. 4096 floats leave ample room for a
    // block of 960.
    std::vector<float> buffer(4096, -7.0f);
    // The output fields start out patterned, so the zeros expected below have to be written by the
    // call and cannot be left over from a cleared record.
    auto unknown = OrvexAbiTest::Patterned<OrvexRuntimeAudioOutputTapReadArgs>(128);
    unknown.tapId = u"not-registered";
    unknown.flags = 0;
    unknown.samples = buffer.data();
    unknown.sampleCapacity = 4096;
    // An unknown tap reads like a tap with nothing queued: success, all counts zero and the
    // caller's buffer untouched.
    ASSERT_EQ(Code(orvex_runtime_audio_read_output_tap(runtime, &unknown)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(unknown.sampleCount, 0u);
    EXPECT_EQ(unknown.blockSequence, 0u);
    EXPECT_EQ(unknown.sampleRate, 0u);
    EXPECT_EQ(unknown.blockFrames, 0u);
    EXPECT_EQ(unknown.startTime.size, 0u);
    EXPECT_EQ(buffer[0], -7.0f);
    auto emptyRead = ReadArgs(u"", buffer);
    EXPECT_EQ(Take(orvex_runtime_audio_read_output_tap(runtime, &emptyRead)).message,
              u"Audio output tap read requires a tap id and zero flags.");

    // Room for every block the test can fall behind by, so no gap comes from drops.
    auto master = RegisterArgs(u"master", 0, 4096);
    ASSERT_EQ(Code(orvex_runtime_audio_register_output_tap(runtime, &master)), ORVEX_RUNTIME_STATUS_SUCCESS);

    auto first = ReadArgs(u"master", buffer);
    ASSERT_EQ(ReadBlock(first).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // ReadBlock also returns success when its time runs out, so this check is what tells a block
    // from a timeout.
    ASSERT_NE(first.blockSequence, 0u) << "no block within the wait";
    EXPECT_EQ(first.sampleRate, 48000u);
    EXPECT_EQ(first.channelCount, 2u);
    EXPECT_EQ(first.blockFrames, 480u);
    // Samples are counted over both channels: 480 frames x 2 channels = 960, which is 10 ms at
    // 48000 Hz.
    EXPECT_EQ(first.sampleCount, 960u);
    EXPECT_EQ(first.duration.size, 32u);
    EXPECT_EQ(buffer[0], 0.0f); // silence mixed over the caller's values

    // One float short of a block, the smallest shortage there can be.
    std::vector<float> small(959, -7.0f);
    auto tooSmall = ReadArgs(u"master", small);
    const Outcome refused = ReadBlock(tooSmall);
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Audio output tap read buffer is too small.");
    // A refused read still reports the count it needed, so a caller can size its buffer for the
    // next one.
    EXPECT_EQ(tooSmall.sampleCount, 960u);
    // The refused block has been taken from the queue. If the first block was number 5, this read
    // reports 6 and the next one returns 7, so block 6 is lost and the stream goes on.
    EXPECT_EQ(tooSmall.blockSequence, first.blockSequence + 1);
    // No part of the block is copied when it does not fit as a whole.
    EXPECT_EQ(small[0], -7.0f);

    auto next = ReadArgs(u"master", buffer);
    ASSERT_EQ(ReadBlock(next).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(next.blockSequence, tooSmall.blockSequence + 1);
    EXPECT_EQ(next.sampleCount, 960u);

    OrvexRuntimeAudioOutputTapRemoveArgs remove{24, 0, u"master", 0, 0};
    EXPECT_EQ(Code(orvex_runtime_audio_remove_output_tap(runtime, &remove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    auto afterRemove = ReadArgs(u"master", buffer);
    EXPECT_EQ(Code(orvex_runtime_audio_read_output_tap(runtime, &afterRemove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Blocks still queued go away with the tap, so a reader should take what it wants before the
    // removal. Afterwards the id reads like one that was never registered.
    EXPECT_EQ(afterRemove.blockSequence, 0u);
}

} // namespace
