// The filter chain's back ends through stand-in libraries: the echo cleanup engine
// (loaded once per process while engines live, retried after a failed load) and the
// VST3 bridge binding (bound once per process, so the refused bridge is tried in a
// fresh process), with the plug-in discovery walk over folders the tests make.

#include "runtime/audio/echo/EchoCleanupRuntime.h"
#include "runtime/audio/filters/AudioFilterProcessor.h"
#include "runtime/audio/vst3/Vst3BridgeRuntime.h"
#include "tests/audio/support/AudioFilterTestNodes.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <unistd.h>

namespace
{

namespace A = Orvex::Native::Audio;
namespace fs = std::filesystem;
using namespace Orvex::Tests::Audio;

constexpr std::uint32_t kRate = 48000;

struct Failure
{
    std::string message;
    A::AudioErrorCode code{};
    int nativeError = 0;
};

// Lets a test compare message, code and native error as plain values. A call that does not throw
// gives a default Failure, and exceptions of other types pass through and fail the test.
template <typename Call> Failure FailureOf(Call&& call)
{
    try
    {
        call();
        return {};
    }
    catch (const A::AudioException& e)
    {
        return {e.what(), e.Code(), e.NativeError()};
    }
}

bool EchoLibraryLoaded()
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it. A successful call still adds a reference, which has to be closed again or the check
    // itself would keep the library loaded.
    void* handle = dlopen(ORVEX_TEST_ECHO_CLEANUP_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
    {
        dlclose(handle);
    }
    return handle != nullptr;
}

class EchoCleanupTest : public ::testing::Test
{
protected:
    // Keeps a path set by one test from reaching the next.
    void TearDown() override { A::SetEchoCleanupLibraryPathOverride({}); }
};

TEST_F(EchoCleanupTest, EnginesShareOneLoadOfTheLibraryAndTheLastOneUnloadsIt)
{
    // An engine left alive elsewhere would make the load and unload checks below meaningless, so
    // the test stops here if the library is already present.
    ASSERT_FALSE(EchoLibraryLoaded());
    auto first = std::make_unique<A::EchoCleanupRuntime>(kRate, 2, 0);
    auto second = std::make_unique<A::EchoCleanupRuntime>(kRate, 1, 1);
    EXPECT_TRUE(EchoLibraryLoaded());
    EXPECT_EQ(first->LatencyFrames(), 480u);
    EXPECT_TRUE(first->Matches(kRate, 2, 0));
    // Only the third argument differs, and that is enough for no match.
    EXPECT_FALSE(first->Matches(kRate, 2, 2));
    // One of the two engines still lives, so the library has to stay. It goes only when the second
    // is reset.
    first.reset();
    EXPECT_TRUE(EchoLibraryLoaded());
    second.reset();
    EXPECT_FALSE(EchoLibraryLoaded());
    // A later engine loads it again.
    A::EchoCleanupRuntime third(16000, 1, 2);
    EXPECT_TRUE(EchoLibraryLoaded());
}

TEST_F(EchoCleanupTest, AMissingLibraryIsReportedAndTheNextConstructionRetries)
{
    A::SetEchoCleanupLibraryPathOverride(fs::temp_directory_path() / "no-such-folder" / "missing.so");
    // The path points into a folder that does not exist, so construction fails while loading the
    // library.
    const Failure missing = FailureOf([] { A::EchoCleanupRuntime runtime(kRate, 2, 0); });
    EXPECT_EQ(missing.message, "Audio cleanup is unavailable. Repair the application and try again.");
    EXPECT_EQ(missing.code, A::AudioErrorCode::Unavailable);
    A::SetEchoCleanupLibraryPathOverride({});
    // The failed load is not remembered: once the override is cleared, the same process can create
    // an engine.
    EXPECT_NO_THROW(A::EchoCleanupRuntime(kRate, 2, 0));
}

TEST_F(EchoCleanupTest, AFormatTheEngineRefusesFailsCreation)
{
    // The first pair fails on its rate and the second on its channel count. Both give the same
    // message.
    for (const auto& [rate, channels] : {std::pair{96000u, 2u}, std::pair{48000u, 3u}})
    {
        const Failure refused = FailureOf([&] { A::EchoCleanupRuntime runtime(rate, channels, 0); });
        EXPECT_EQ(refused.message, "Audio cleanup needs mono or stereo audio at a supported sample rate.") << rate;
        EXPECT_EQ(refused.code, A::AudioErrorCode::UnsupportedFormat);
    }
}

// An echo chain on a mono input "mic" with the desktop slot 1 as its reference.
class EchoCleanupChainTest : public EchoCleanupTest
{
protected:
    // Sends one mono block through the chain as input "mic" and leaves the result in scratch_,
    // which is resized to the block and overwritten by each run. The input id matters, because a
    // sidechain that originates from the same id is not used as a reference.
    A::AudioFilterProcessResult Run(A::AudioFilterChain& chain, A::AudioFilterRuntimeStates& states,
                                    const std::vector<float>& samples,
                                    std::span<const A::AudioFilterSidechainBlock> sidechains)
    {
        scratch_.resize(samples.size());
        return processor_.Process(chain, FloatBlock(samples, 1, kRate, 0, 0), scratch_, states, sidechains, L"mic");
    }

    // Holds bare pointers to its arguments, so the strings and samples must outlive the Process
    // call. Callers therefore pass members or named locals, not temporaries.
    A::AudioFilterSidechainBlock Block(const std::wstring& source, const std::vector<float>& samples,
                                       const std::wstring& origin)
    {
        return {source.c_str(), source.size(), samples.data(), samples.size(), origin.c_str(), origin.size()};
    }

    A::AudioFilterProcessor processor_;
    std::vector<float> scratch_;
    const std::wstring desktop_ = L"runtime.global-audio.desktop.1";
    const std::wstring mic_ = L"mic";
};

TEST_F(EchoCleanupChainTest, TheReferenceIsTheDesktopSlotAndNeverTheInputItself)
{
    A::AudioFilterChain chain{EchoCancelNode(L"x", 1)};
    A::AudioFilterRuntimeStates states;
    processor_.PrepareRuntimeState(chain, kRate, 1, 480, nullptr, states);
    ASSERT_NE(states[0].echoCleanup, nullptr);
    EXPECT_EQ(states[0].echoReferenceKey, desktop_);
    EXPECT_EQ(A::AudioFilterProcessor::MaxLatencyFrames(states), 480u);

    const std::vector<float> capture(480, 0.5f);
    const std::vector<float> reference(480, 0.25f);
    // The stand-in subtracts the whole reference (echo cancel passes strength 0).
    const A::AudioFilterSidechainBlock good = Block(desktop_, reference, desktop_);
    // The capture of 0.5 minus the reference of 0.25 leaves 0.25.
    A::AudioFilterProcessResult result = Run(chain, states, capture, std::span(&good, 1));
    EXPECT_EQ(result.appliedFilterCount, 1u);
    EXPECT_EQ(result.warningCount, 0u);
    EXPECT_FLOAT_EQ(scratch_[0], 0.25f);

    // The slot's audio taken from the input being processed is no reference for it.
    const A::AudioFilterSidechainBlock own = Block(desktop_, reference, mic_);
    // Only the origin differs from the good block. The capture comes through untouched at 0.5,
    // with a warning.
    result = Run(chain, states, capture, std::span(&own, 1));
    EXPECT_FLOAT_EQ(scratch_[0], 0.5f);
    EXPECT_EQ(result.warningCount, 1u);

    // One sample short counts as missing; half a second of it raises the flag.
    const std::vector<float> shortReference(479, 0.25f);
    const A::AudioFilterSidechainBlock shortBlock = Block(desktop_, shortReference, desktop_);
    // The refused block above already counts as the first miss. With these 48 there are 49, or
    // 23,520 frames, just under the 24,000 that make half a second. The next run is the 50th and
    // raises the flag.
    for (int i = 0; i < 48; ++i)
    {
        result = Run(chain, states, capture, std::span(&shortBlock, 1));
    }
    EXPECT_FALSE(result.echoReferenceMissing);
    result = Run(chain, states, capture, std::span(&shortBlock, 1));
    EXPECT_TRUE(result.echoReferenceMissing);
    // One usable block clears the flag at once; it does not have to run down.
    result = Run(chain, states, capture, std::span(&good, 1));
    EXPECT_FALSE(result.echoReferenceMissing);
}

TEST_F(EchoCleanupChainTest, AFailingEngineSilencesTheBlockAndTheNodesAfterItDoNotRun)
{
    // The engine takes at most 9600 frames; a longer block fails it.
    A::AudioFilterChain chain{RoomEchoNode(L"r", 50), GainNode(L"g", 6)};
    A::AudioFilterRuntimeStates states;
    // Preparation is told the same 9601 frames that the block has, so the engine's own limit is
    // the only one exceeded.
    processor_.PrepareRuntimeState(chain, kRate, 1, 9601, nullptr, states);
    const std::vector<float> capture(9601, 0.5f);
    A::AudioFilterProcessResult result = Run(chain, states, capture, {});
    EXPECT_TRUE(result.echoCleanupFailed);
    // Neither the failed node nor the gain after it counts as applied. The output is silence and
    // not the capture of 0.5, so uncleaned audio does not get through.
    EXPECT_EQ(result.appliedFilterCount, 0u);
    EXPECT_EQ(result.warningCount, 1u);
    EXPECT_EQ(scratch_[0], 0.0f);
    // It stays silent on a block the engine would take, until it is replaced.
    const std::vector<float> small(480, 0.5f);
    // The states are not prepared again between the runs, so the failure recorded in states[0]
    // decides the result even though 480 frames would fit.
    result = Run(chain, states, small, {});
    EXPECT_TRUE(result.echoCleanupFailed);
    EXPECT_EQ(scratch_[0], 0.0f);
    EXPECT_TRUE(states[0].echoFailed);
}

TEST_F(EchoCleanupChainTest, PreparationKeepsAMatchingEngineAndReleasesADisabledOne)
{
    A::AudioFilterChain chain{EchoCleanupNode(L"x", 1)};
    A::AudioFilterRuntimeStates states;
    processor_.PrepareRuntimeState(chain, kRate, 1, 480, nullptr, states);
    // Kept to compare by identity: the same pointer after a new preparation means the engine was
    // carried over.
    const auto engine = states[0].echoCleanup;

    A::AudioFilterRuntimeStates delayed;
    A::AudioFilterChain delayChain{EchoCleanupNode(L"x", 1, 40)};
    // This overload also takes the previous chain and states, from which it can carry engines
    // over. Only the node's last argument has changed here, so the engine stays.
    processor_.PrepareRuntimeState(delayChain, kRate, 1, 480, nullptr, chain, states, delayed);
    EXPECT_EQ(delayed[0].echoCleanup, engine);

    A::AudioFilterRuntimeStates moved;
    A::AudioFilterChain slotChain{EchoCleanupNode(L"x", 2)};
    // Moving the reference from slot 1 to slot 2 does need a new engine, and the reference key
    // follows the slot.
    processor_.PrepareRuntimeState(slotChain, kRate, 1, 480, nullptr, chain, states, moved);
    EXPECT_NE(moved[0].echoCleanup, engine);
    EXPECT_EQ(moved[0].echoReferenceKey, L"runtime.global-audio.desktop.2");

    A::AudioFilterChain off = chain;
    off[0].enabled = false;
    A::AudioFilterRuntimeStates disabled;
    // The disabled node stays in the chain but gets no engine. The latency drops from 480 to 0
    // with it, so no delay is reported for work that is not done.
    processor_.PrepareRuntimeState(off, kRate, 1, 480, nullptr, chain, states, disabled);
    EXPECT_EQ(disabled[0].echoCleanup, nullptr);
    EXPECT_EQ(A::AudioFilterProcessor::MaxLatencyFrames(disabled), 0u);
}

class Vst3BindingTest : public ::testing::Test
{
protected:
    void SetUp() override { A::SetVst3BridgePathOverride(ORVEX_TEST_VST3_BRIDGE); }
    void TearDown() override { A::SetVst3BridgePathOverride({}); }
};

TEST_F(Vst3BindingTest, RuntimesReportANegativeLatencyAsZeroAndRefuseEmptyBlocks)
{
    const auto runtime = A::CreateVst3Runtime(L"/plugins/Comp.vst3", L"node", kRate, 2, 4);
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->LatencySamples(), 0u);
    std::vector<float> samples{1, 2, 3, 4, 5, 6, 7, 8};
    runtime->Process(samples.data(), samples.size());
    EXPECT_EQ(samples[0], -1.0f);

    const Failure empty = FailureOf([&] { runtime->Process(samples.data(), 0); });
    EXPECT_EQ(empty.message, "VST3 processing arguments are invalid.");
    EXPECT_EQ(empty.code, A::AudioErrorCode::InvalidArgument);
    // Six samples pass the check that refused zero, but the bridge does not accept them. The
    // message names the bridge, and its own error number comes through in nativeError.
    const Failure wrongCount = FailureOf([&] { runtime->Process(samples.data(), 6); });
    EXPECT_EQ(wrongCount.message, "VST3 processing failed in the native VST3 bridge.");
    EXPECT_EQ(wrongCount.code, A::AudioErrorCode::InvalidArgument);
    EXPECT_EQ(wrongCount.nativeError, 1);

    // The arguments are well formed and only the plug-in cannot be loaded, so the code is
    // Unavailable and not InvalidArgument.
    const Failure unloadable = FailureOf([] { A::CreateVst3Runtime(L"/plugins/missing.vst3", L"n", kRate, 2, 4); });
    EXPECT_EQ(unloadable.message, "VST3 runtime creation failed in the native VST3 bridge.");
    EXPECT_EQ(unloadable.code, A::AudioErrorCode::Unavailable);
    EXPECT_EQ(FailureOf([] { A::CreateVst3Runtime(L"", L"n", kRate, 2, 4); }).message,
              "VST3 runtime arguments are invalid.");
    EXPECT_EQ(FailureOf([] { A::CreateVst3Runtime(L"/p.vst3", L"n", 0, 2, 4); }).message,
              "VST3 runtime arguments are invalid.");
    EXPECT_EQ(FailureOf([] { A::ShowVst3Editor(L"/p.vst3", L"", 0); }).message, "VST3 editor arguments are invalid.");
    EXPECT_NO_THROW(A::ShowVst3Editor(L"/p.vst3", L"n", 42));
}

TEST_F(Vst3BindingTest, AChainNodeMakesANewPlugInWhenItsPathChangesAndKeepsItOtherwise)
{
    const A::AudioFilterProcessor processor;
    const A::AudioFilterChain first{Vst3Node(L"v", L"/plugins/A.vst3"), GainNode(L"g", 0)};
    A::AudioFilterRuntimeStates states;
    processor.PrepareRuntimeState(first, kRate, 2, 480, nullptr, states);
    const auto plugIn = states[0].vst3Runtime;
    ASSERT_NE(plugIn, nullptr);
    // 480 frames of 2 channels need 960 samples.
    EXPECT_EQ(states[0].vst3Scratch.size(), 960u);

    const A::AudioFilterChain gainChanged{Vst3Node(L"v", L"/plugins/A.vst3"), GainNode(L"g", 6)};
    A::AudioFilterRuntimeStates kept;
    // Only the gain node differs from the earlier chain, so the plug-in instance is carried over,
    // along with whatever state it has.
    processor.PrepareRuntimeState(gainChanged, kRate, 2, 480, nullptr, first, states, kept);
    EXPECT_EQ(kept[0].vst3Runtime, plugIn);

    const A::AudioFilterChain switched{Vst3Node(L"v", L"/plugins/B.vst3"), GainNode(L"g", 0)};
    A::AudioFilterRuntimeStates replaced;
    // The node keeps its id "v", but the path is another one. Matching by id alone would leave the
    // old plug-in running.
    processor.PrepareRuntimeState(switched, kRate, 2, 480, nullptr, first, states, replaced);
    ASSERT_NE(replaced[0].vst3Runtime, nullptr);
    EXPECT_NE(replaced[0].vst3Runtime, plugIn);

    // The plug-in runs on the chain's block: the stand-in inverts it.
    std::vector<float> samples(960, 0.25f);
    std::vector<float> scratch(960);
    // The first chain and its states still work after serving as the source of two other
    // preparations. Both nodes count as applied, and a gain of 0 leaves the inverted -0.25 as it
    // is.
    const A::AudioFilterProcessResult result =
        processor.Process(first, FloatBlock(samples, 2, kRate, 0, 0), scratch, states, {}, {});
    EXPECT_EQ(result.appliedFilterCount, 2u);
    EXPECT_EQ(scratch[0], -0.25f);
}

TEST(Vst3BindingFreshProcessTest, ABridgeOfAnotherInterfaceVersionIsRefusedAndTriedAgain)
{
    // The threadsafe style starts the test program anew for the child, so no bridge is bound there
    // yet. A plain fork would inherit a binding made by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Three attempts in one process: a bridge without the required exports, a path with no file,
    // then the good bridge. The last can succeed only if neither failure was kept as the binding.
    EXPECT_EXIT(
        {
            A::SetVst3BridgePathOverride(ORVEX_TEST_VST3_BRIDGE_OLD);
            const Failure old = FailureOf([] { A::CreateVst3Runtime(L"/p.vst3", L"n", kRate, 2, 4); });
            if (old.message != "VST3 bridge payload does not expose the required Orvex VST3 exports." ||
                old.code != A::AudioErrorCode::Unavailable)
            {
                // Each step has its own exit code, because the parent sees only the code: 2 for
                // the wrong refusal, 3 for the wrong missing-file message, 4 for no runtime.
                std::_Exit(2);
            }
            A::SetVst3BridgePathOverride(fs::temp_directory_path() / "no-such-folder" / "bridge.so");
            if (FailureOf([] { A::CreateVst3Runtime(L"/p.vst3", L"n", kRate, 2, 4); }).message !=
                "VST3 bridge payload is unavailable.")
            {
                std::_Exit(3);
            }
            A::SetVst3BridgePathOverride(ORVEX_TEST_VST3_BRIDGE);
            std::_Exit(A::CreateVst3Runtime(L"/p.vst3", L"n", kRate, 2, 4) != nullptr ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

class Vst3DiscoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep parallel runs and neighbouring tests out of each
        // other's folders.
        root_ = fs::temp_directory_path() / ("orvex-vst3-discovery-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so remains of an earlier run are removed before the
        // folder is made.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(Vst3DiscoveryTest, BundlesAreFoundByExtensionSortedByNameAndNeverEntered)
{
    fs::create_directories(root_ / "b.vst3" / "Contents");
    // A.vst3 lies one folder down and must still be found, while Inner.vst3 inside it must not be
    // listed.
    fs::create_directories(root_ / "vendor" / "A.vst3" / "Contents" / "Inner.vst3");
    // A plain file with an upper-case extension counts as a plug-in too.
    std::ofstream(root_ / "Echo.VST3") << "x";
    std::ofstream(root_ / "notes.txt") << "x";

    // The missing folder is skipped without an error, and naming root_ twice does not list its
    // plug-ins twice.
    const std::vector<A::Vst3PluginDescriptor> found = A::DiscoverVst3PluginsIn({root_, root_ / "missing", root_});
    ASSERT_EQ(found.size(), 3u);
    // The order ignores case: A, b, Echo. Comparing character codes would put Echo before b.
    EXPECT_EQ(found[0].name, L"A");
    EXPECT_EQ(found[1].name, L"b");
    EXPECT_EQ(found[2].name, L"Echo");
    EXPECT_EQ(found[2].path, (root_ / "Echo.VST3").wstring());
    EXPECT_EQ(found[2].searchRoot, root_.wstring());
    EXPECT_EQ(found[0].vendor, L"Unknown");
    EXPECT_EQ(found[0].format, L"VST3");
    EXPECT_EQ(found[0].availability, L"Available");
}

TEST(Vst3DiscoveryFreshProcessTest, TheInstalledFoldersStartWithTheHomeFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const fs::path home = fs::temp_directory_path() / ("orvex-vst3-home-" + std::to_string(::getpid()));
            fs::create_directories(home / ".vst3" / "Mine.vst3");
            ::setenv("HOME", home.c_str(), 1);
            bool mine = false;
            for (const A::Vst3PluginDescriptor& d : A::DiscoverInstalledVst3Plugins())
            {
                // The search root is compared as well, so a plug-in called Mine in some other
                // installed folder would not pass for this one.
                mine = mine || (d.name == L"Mine" && d.searchRoot == (home / ".vst3").wstring());
            }
            ::unsetenv("HOME");
            bool stillMine = false;
            for (const A::Vst3PluginDescriptor& d : A::DiscoverInstalledVst3Plugins())
            {
                // The folder is still on disk at this point and is removed only after the loop, so
                // a missing entry comes from HOME being unset.
                stillMine = stillMine || d.name == L"Mine";
            }
            fs::remove_all(home);
            std::_Exit(mine && !stillMine ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
