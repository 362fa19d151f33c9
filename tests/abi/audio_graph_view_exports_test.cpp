// The audio graph snapshot and the meter frame exports, through the shared library, on
// a runtime whose audio graph mixes: the records' contracts, the fixed buses and
// monitors of an empty graph, and meter frames with their layout revision.

#include "orvex/runtime/audio.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace OrvexLifecycleTest;
using namespace OrvexAbiTest;

// An upper bound and not a delay: the loops that use it stop as soon as they see what they wait
// for, so only a failing run takes this long.
constexpr auto kFrameWait = std::chrono::seconds(20);
// The contract texts name the interface, which the status wording filter keeps from
// the user.
constexpr const char16_t* kContractRefusal = u"Request could not be completed.";

// The result is a copy, so it may be compared after the snapshot is gone, while the view itself
// may not be read then. A null view reads as empty text.
std::u16string Read(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Zero capacities with null arrays are a valid request, so this record can be sent as it is. Tests
// that want buses or monitors add a capacity together with its array.
OrvexRuntimeAudioMeterFrameReadArgs FrameArgs()
{
    OrvexRuntimeAudioMeterFrameReadArgs args{};
    args.size = sizeof(args);
    return args;
}

class AudioGraphViewExports : public LifecycleRuntime
{
};

TEST_F(AudioGraphViewExports, RecordsOfAnotherSizeAreRefusedAndKeepEveryByte)
{
    EXPECT_EQ(Take(orvex_runtime_audio_get_graph_snapshot(runtime, nullptr)).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // 623 and 625 lie on either side of the accepted 624, so a larger record is refused just as a
    // smaller one is; 0 is what a caller sends who forgot to set the size.
    for (const std::uint32_t size : {0u, 623u, 625u})
    {
        SCOPED_TRACE(size);
        OrvexRuntimeAudioGraphSnapshot record = Patterned<OrvexRuntimeAudioGraphSnapshot>(size);
        // The whole record is held against this copy after the call, so a refusal may not even
        // clear the fields it would have filled.
        const OrvexRuntimeAudioGraphSnapshot before = record;
        const Outcome outcome = Take(orvex_runtime_audio_get_graph_snapshot(runtime, &record));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, kContractRefusal);
        EXPECT_TRUE(SameBytes(record, before));
    }
    // The size is checked before the handle.
    OrvexRuntimeAudioGraphSnapshot record = Patterned<OrvexRuntimeAudioGraphSnapshot>(1);
    EXPECT_EQ(Take(orvex_runtime_audio_get_graph_snapshot(OrvexRuntimeHandle{}, &record)).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

TEST_F(AudioGraphViewExports, AnEmptyGraphHasNoInputsButNineBusesAndEightMonitors)
{
    OrvexRuntimeAudioGraphSnapshot record{};
    record.size = sizeof(record);
    ASSERT_EQ(Take(orvex_runtime_audio_get_graph_snapshot(runtime, &record)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(record.owner, nullptr);
    EXPECT_EQ(record.size, 624u);
    EXPECT_EQ(record.inputs, nullptr);
    EXPECT_EQ(record.inputCount, 0u);
    // The number of endpoints depends on the machine, so only the pairing is checked: the pointer
    // is null exactly when the count is zero.
    EXPECT_EQ(record.endpoints == nullptr, record.endpointCount == 0);
    EXPECT_EQ(record.running, 1u);
    EXPECT_EQ(record.clockRunning, 1u);
    EXPECT_EQ(record.format.sampleRate, 48000u);
    EXPECT_EQ(record.format.channelCount, 2u);
    EXPECT_EQ(Read(record.deviceId), u"default");
    EXPECT_EQ(record.sceneAudio, nullptr);
    EXPECT_EQ(record.sceneAudioCount, 0u);

    // The loop below indexes nine entries, so a wrong count or a null array has to end the test
    // first.
    ASSERT_EQ(record.busCount, 9u);
    ASSERT_NE(record.buses, nullptr);
    for (std::uint32_t bus = 0; bus < 9; ++bus)
    {
        SCOPED_TRACE(bus);
        EXPECT_EQ(record.buses[bus].size, 264u);
        // A bus's index equals its position in the array, so a caller can use either to address
        // it.
        EXPECT_EQ(record.buses[bus].index, bus);
        EXPECT_EQ(record.buses[bus].monitorSendCount, 8u);
        ASSERT_NE(record.buses[bus].monitorSends, nullptr);
        // Entry 7 is the last of the eight sends; finding its own index there shows that the array
        // is filled to its end and in order.
        EXPECT_EQ(record.buses[bus].monitorSends[7].index, 7u);
        EXPECT_EQ(record.buses[bus].meter.size, 128u);
    }
    EXPECT_EQ(Read(record.buses[0].name), u"Master");
    EXPECT_EQ(Read(record.buses[0].code), u"M");
    EXPECT_EQ(Read(record.buses[0].outputDeviceId), u"none");
    ASSERT_EQ(record.monitorCount, 8u);
    for (std::uint32_t monitor = 0; monitor < 8; ++monitor)
    {
        SCOPED_TRACE(monitor);
        EXPECT_EQ(record.monitors[monitor].size, 328u);
        EXPECT_EQ(record.monitors[monitor].index, monitor);
        // Monitor ids are the index as one digit, so monitor 3 has the id "3". The character
        // arithmetic holds because the indexes stay below ten.
        EXPECT_EQ(Read(record.monitors[monitor].id), std::u16string(1, static_cast<char16_t>(u'0' + monitor)));
    }

    orvex_runtime_audio_graph_snapshot_dispose(&record);
    // Unlike the pointers and counts, the size survives the dispose. The two calls after this one
    // show that a cleared record and a null pointer are both accepted.
    EXPECT_TRUE(IsClearedWithSize(record, 624));
    orvex_runtime_audio_graph_snapshot_dispose(&record);
    orvex_runtime_audio_graph_snapshot_dispose(nullptr);
}

TEST_F(AudioGraphViewExports, MeterFrameArgumentsOutOfContractAreRefusedAndNothingIsWritten)
{
    // Nine entries back both over-limit cases below. For nine monitors the array is large enough,
    // so only the count can be refused; for ten buses it is one short, so the refusal has to come
    // before any entry is written.
    OrvexRuntimeAudioMeterFrameValueSnapshot values[9]{};
    struct Case
    {
        const char* name;
        OrvexRuntimeAudioMeterFrameReadArgs args;
    };
    std::vector<Case> cases;
    // Starts each case from a valid record and applies one change, so a refusal can be traced to
    // that change.
    auto add = [&](const char* name, auto change)
    {
        OrvexRuntimeAudioMeterFrameReadArgs args = FrameArgs();
        // Marks in two output fields. A call that reset its outputs to zero before refusing would
        // alter them and fail the byte comparison.
        args.hasFrame = 77;
        args.layoutRevision = 77;
        change(args);
        cases.push_back({name, args});
    };
    add("size 703", [](auto& args) { args.size = 703; });
    add("size 705", [](auto& args) { args.size = 705; });
    add("flags", [](auto& args) { args.flags = 1; });
    add("ten buses", [&](auto& args) { args.busCapacity = 10, args.buses = values; });
    add("nine monitors", [&](auto& args) { args.monitorCapacity = 9, args.monitors = values; });
    // Address 8 is not null but cannot be used, so the count has to be refused before the array is
    // touched. An attempt to write through it would crash the test.
    add("513 inputs", [](auto& args)
        { args.inputCapacity = 513, args.inputs = reinterpret_cast<OrvexRuntimeAudioInputMeterEntry*>(8); });
    add("4609 routes", [](auto& args)
        { args.routeCapacity = 4609, args.routes = reinterpret_cast<OrvexRuntimeAudioRouteMeterEntry*>(8); });
    // A capacity promises an array, so a count of one with a null pointer is refused and not
    // treated as zero.
    add("buses without array", [](auto& args) { args.busCapacity = 1; });
    add("routes without array", [](auto& args) { args.routeCapacity = 1; });
    for (Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        const OrvexRuntimeAudioMeterFrameReadArgs before = item.args;
        const Outcome outcome = Take(orvex_runtime_audio_read_meter_frame(runtime, &item.args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_TRUE(SameBytes(item.args, before));
    }
    EXPECT_EQ(Take(orvex_runtime_audio_read_meter_frame(runtime, nullptr)).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

class AudioMeterFrameExports : public LifecycleRuntime
{
protected:
    // Reads until a frame has been published or the wait is over.
    void ReadFrame(OrvexRuntimeAudioMeterFrameReadArgs& args)
    {
        const auto deadline = std::chrono::steady_clock::now() + kFrameWait;
        for (;;)
        {
            // A failed ASSERT leaves only this helper, and running out of time returns without a
            // failure. A caller therefore has to check hasFrame itself before it trusts the other
            // fields.
            ASSERT_EQ(Take(orvex_runtime_audio_read_meter_frame(runtime, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
            // The check follows a read, so there is at least one read however late it is. The same
            // record serves all the polls and keeps the caller's size, capacities and arrays.
            if (args.hasFrame == 1 || std::chrono::steady_clock::now() > deadline)
            {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(AudioMeterFrameExports, WithoutArraysOnlyTheHeaderAndTheProgramAreWritten)
{
    OrvexRuntimeAudioMeterFrameReadArgs args = FrameArgs();
    ReadFrame(args);
    ASSERT_EQ(args.hasFrame, 1u);
    EXPECT_EQ(args.running, 1u);
    EXPECT_EQ(args.decayRate, 1u);
    EXPECT_EQ(args.peakType, 1u);
    EXPECT_GT(args.warningScale, 0.0f);
    // The two scales are only held to their order, above zero and warning below error, and not to
    // exact values.
    EXPECT_GT(args.errorScale, args.warningScale);
    EXPECT_EQ(args.clock.size, 72u);
    EXPECT_EQ(args.program.size, 464u);
    EXPECT_EQ(args.program.channelCount, 2u);
    EXPECT_EQ(args.program.channels[0].size, 56u);
    EXPECT_EQ(args.program.channels[1].channelIndex, 1);
    // The mix has two channels, so the third slot stays unfilled; a zero size marks it as unused.
    EXPECT_EQ(args.program.channels[2].size, 0u);
    EXPECT_EQ(args.busesWritten, 0u);
    EXPECT_EQ(args.monitorsWritten, 0u);
    EXPECT_EQ(args.inputsWritten, 0u);
    EXPECT_EQ(args.routesWritten, 0u);
    // Whatever did not fit is reported. With a capacity of zero nothing is written, so the
    // remainder equals the total, whatever that total is.
    EXPECT_EQ(args.inputsNotWritten, args.inputTotal);
    EXPECT_EQ(args.routesNotWritten, args.routeTotal);
}

TEST_F(AudioMeterFrameExports, CapacitiesBoundTheEntriesWrittenAndLeaveTheRestUntouched)
{
    OrvexRuntimeAudioMeterFrameValueSnapshot buses[9];
    OrvexRuntimeAudioMeterFrameValueSnapshot monitors[8];
    // A fill that is not zero lets an untouched entry be told from one the call wrote or cleared.
    std::memset(buses, 0xAB, sizeof(buses));
    std::memset(monitors, 0xAB, sizeof(monitors));
    OrvexRuntimeAudioMeterFrameReadArgs args = FrameArgs();
    // Four is fewer than the nine buses of the graph, so the call has to stop at the capacity,
    // while the monitors below get room for all eight.
    args.busCapacity = 4;
    args.buses = buses;
    args.monitorCapacity = 8;
    args.monitors = monitors;
    ReadFrame(args);
    ASSERT_EQ(args.hasFrame, 1u);
    EXPECT_EQ(args.busesWritten, 4u);
    EXPECT_EQ(args.monitorsWritten, 8u);
    for (std::uint32_t bus = 0; bus < 4; ++bus)
    {
        EXPECT_EQ(buses[bus].size, 464u);
    }
    // Index 4 is the first entry past the capacity. Its size still reads as four fill bytes, 0xAB
    // each, so the call did not write there.
    EXPECT_EQ(buses[4].size, 0xABABABABu);
    EXPECT_EQ(monitors[7].size, 464u);
}

TEST_F(AudioMeterFrameExports, TheLayoutRevisionHoldsWhileNothingChanges)
{
    OrvexRuntimeAudioMeterFrameReadArgs first = FrameArgs();
    ReadFrame(first);
    ASSERT_EQ(first.hasFrame, 1u);
    // The counter starts at 1 and the first frame seen raises it.
    EXPECT_GE(first.layoutRevision, 2u);
    for (int read = 0; read < 3; ++read)
    {
        OrvexRuntimeAudioMeterFrameReadArgs again = FrameArgs();
        ReadFrame(again);
        EXPECT_EQ(again.layoutRevision, first.layoutRevision);
        // Reads may come faster than frames are published, so two of them can return the same
        // frame. The sequence may stand still but must not go back.
        EXPECT_GE(again.frameSequence, first.frameSequence);
    }
}

TEST_F(AudioMeterFrameExports, AChangeOfTheMixerRaisesTheLayoutRevisionByExactlyOne)
{
    OrvexRuntimeAudioMeterFrameReadArgs first = FrameArgs();
    ReadFrame(first);
    ASSERT_EQ(first.hasFrame, 1u);

    // A new enumeration of the devices is a new endpoint catalog, whether or not this
    // machine has any.
    OrvexRuntimeAudioControlArgs refresh{};
    refresh.size = sizeof(refresh);
    refresh.operation = ORVEX_RUNTIME_AUDIO_CONTROL_REFRESH_DEVICES;
    Take(orvex_runtime_audio_control(runtime, &refresh));

    // The reader sees one step for the change, read once or many times.
    const auto deadline = std::chrono::steady_clock::now() + kFrameWait;
    OrvexRuntimeAudioMeterFrameReadArgs later = FrameArgs();
    // The first reads may still return a frame from before the refresh, as ReadFrame takes
    // whatever frame is there. The loop goes on until the revision moves or the time is up.
    do
    {
        later = FrameArgs();
        ReadFrame(later);
    } while (later.layoutRevision == first.layoutRevision && std::chrono::steady_clock::now() < deadline);
    // If the first read gave 2, this must be 3. A timeout leaves the revision at its old value and
    // fails here as well.
    EXPECT_EQ(later.layoutRevision, first.layoutRevision + 1);
    // One more read without a change in between: reading must not count as a step, or readers
    // would rebuild their layout for nothing.
    OrvexRuntimeAudioMeterFrameReadArgs still = FrameArgs();
    ReadFrame(still);
    EXPECT_EQ(still.layoutRevision, later.layoutRevision);
}

} // namespace
