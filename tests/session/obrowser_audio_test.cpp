// The built-in browser's audio in a running mix graph: tab inputs made on first use and
// refused past 64 or for tab 0, the recording input fed only by the browser view's
// blocks while the gate is on, the tabs' inputs following the host's workspace, and
// everything removed with the object.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/session/obrowser/OBrowserAudio.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
namespace Security = Orvex::Native::Core::Security;
using BrowserAudio = Orvex::Native::Runtime::OBrowserAudio;
using namespace Orvex::Tests::Audio;
using namespace std::chrono_literals;

// Runs the browser's audio object against a started graph and judges it from outside, by the
// graph's snapshots and a tap on the master bus. Blocks enter through Submit() with a tab id and a
// flag for the current tab, and the counters of each input show where they went. Reconcile()
// removes the inputs of tabs that have left the workspace. The graph has to outlive the object,
// whose destructor takes its inputs out again, so the object is local to a test and the graph
// belongs to the fixture.
bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
        {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    // One last look after the deadline, for a condition that came true during the final sleep.
    return done();
}

// Uses EXPECT because GoogleTest's fatal assertions need a function returning void.
Security::JsonValue Workspace(const std::string& json)
{
    Security::JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Security::ParseJson(json, value, error, Security::kDefaultJsonMaxBytes)) << json;
    return value;
}

// Both ends are included, so TabsJson(2, 65) lists 64 tabs. The explicit std::string is needed:
// without it two character pointers would be added, which does not compile.
std::string TabsJson(int first, int last)
{
    std::string json = "{\"tabs\":[";
    for (int tab = first; tab <= last; ++tab)
    {
        json += (tab == first ? "" : ",") + std::string("{\"id\":") + std::to_string(tab) + "}";
    }
    return json + "]}";
}

// Has the same name as the class under test, which the tests therefore reach through the alias
// BrowserAudio.
class OBrowserAudio : public ::testing::Test
{
protected:
    void SetUp() override { graph_.Start(GraphConfig()); }
    // Runs after the locals of the test body are gone, so the audio object removes its inputs
    // before this stop.
    void TearDown() override { graph_.Stop(); }

    // Returns a copy of one moment. Its counters do not move on, so it has to be fetched again
    // after further blocks.
    std::optional<A::AudioInputGraphSnapshot> Input(const std::wstring& id) const
    {
        for (const A::AudioInputGraphSnapshot& input : graph_.Snapshot().inputs)
        {
            if (input.id == id)
            {
                return input;
            }
        }
        return std::nullopt;
    }

    // Gives 0 both for an input without blocks and for one that does not exist; where the
    // difference matters, Input() has to be checked.
    std::uint64_t Accepted(const std::wstring& id) const
    {
        const auto input = Input(id);
        return input ? input->acceptedBlocks : 0;
    }

    // Each block holds 960 samples in two channels, which is 480 frames or 10 ms at 48 kHz.
    // Sequence and time advance together: the first block has sequence 1 and time 480, the second
    // 2 and 960.
    OrvexRuntimeAudioBlockView Block()
    {
        ++sequence_;
        return FloatBlock(samples_, 2, 48000, static_cast<std::int64_t>(sequence_ * 480), sequence_);
    }

    A::AudioGraphSession graph_;
    // A constant level, so the master bus test can tell one copy of the signal from two.
    std::vector<float> samples_ = std::vector<float>(960, 0.25f);
    std::uint64_t sequence_ = 0;
};

TEST_F(OBrowserAudio, TheFirstBlockOfATabMakesItsInputAndLaterBlocksReuseIt)
{
    BrowserAudio audio(graph_);
    ASSERT_TRUE(Input(L"obrowser-audio")) << "the recording input exists with the object";
    EXPECT_EQ(audio.Submit(7, false, Block()), ORVEX_RUNTIME_QUEUE_ADMITTED);
    const auto input = Input(L"web-browser-tab-audio-7");
    ASSERT_TRUE(input);
    EXPECT_EQ(input->displayName, L"OBrowser");
    EXPECT_EQ(input->originKind, 4u);
    EXPECT_EQ(input->controlPolicy, 3u);
    EXPECT_FALSE(input->mixerVisible);
    EXPECT_EQ(input->format.sampleRate, 48000u);
    EXPECT_EQ(input->format.channelCount, 2u);
    // Counted after the first block, so a second input made by the next block would show.
    const std::size_t inputs = graph_.Snapshot().inputs.size();
    EXPECT_EQ(audio.Submit(7, false, Block()), ORVEX_RUNTIME_QUEUE_ADMITTED);
    EXPECT_EQ(graph_.Snapshot().inputs.size(), inputs);
    EXPECT_EQ(Accepted(L"web-browser-tab-audio-7"), 2u);
    // The extra parentheses keep the commas of the map type from splitting the macro's arguments.
    EXPECT_EQ((audio.TabInputs()), (std::map<std::int32_t, std::wstring>{{7, L"web-browser-tab-audio-7"}}));
}

TEST_F(OBrowserAudio, TabIdsBelowOneAreRefusedWithoutAnInput)
{
    BrowserAudio audio(graph_);
    const std::size_t inputs = graph_.Snapshot().inputs.size();
    // The last value is the smallest 32-bit integer, written as a subtraction because 2147483648
    // does not fit an int literal.
    for (const std::int32_t tab : {0, -1, -2147483647 - 1})
    {
        EXPECT_EQ(audio.Submit(tab, true, Block()), ORVEX_RUNTIME_QUEUE_INVALID) << tab;
    }
    EXPECT_EQ(graph_.Snapshot().inputs.size(), inputs);
    EXPECT_TRUE(audio.TabInputs().empty());
}

TEST_F(OBrowserAudio, ASixtyFifthTabIsRefusedUntilATabLeavesTheWorkspace)
{
    BrowserAudio audio(graph_);
    for (std::int32_t tab = 1; tab <= 64; ++tab)
    {
        ASSERT_EQ(audio.Submit(tab, false, Block()), ORVEX_RUNTIME_QUEUE_ADMITTED) << tab;
    }
    EXPECT_EQ(audio.Submit(65, false, Block()), ORVEX_RUNTIME_QUEUE_FULL);
    EXPECT_FALSE(Input(L"web-browser-tab-audio-65"));
    EXPECT_EQ(audio.Submit(64, false, Block()), ORVEX_RUNTIME_QUEUE_ADMITTED) << "known tabs keep playing";

    // Tabs 2 to 65 stay, so only tab 1 loses its input. That leaves 63 of the 64 places taken and
    // room for tab 65.
    audio.Reconcile(Workspace(TabsJson(2, 65)));
    EXPECT_FALSE(Input(L"web-browser-tab-audio-1"));
    EXPECT_EQ(audio.Submit(65, false, Block()), ORVEX_RUNTIME_QUEUE_ADMITTED);
    EXPECT_TRUE(Input(L"web-browser-tab-audio-65"));
}

TEST_F(OBrowserAudio, OnlyTheBrowserViewsBlocksFeedTheRecordingInputAndOnlyWhileTheGateIsOn)
{
    BrowserAudio audio(graph_);
    struct Case
    {
        bool gate;
        bool isCurrent;
        std::uint64_t recorded;
    };
    // The last column is what each row adds, not the total. One object takes all four rows, so the
    // running total is 0, 0, 1, 1.
    const Case cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 1}, {false, false, 0}};
    std::uint64_t recorded = 0;
    for (const Case& c : cases)
    {
        audio.SetRecordingAudio(c.gate);
        ASSERT_EQ(audio.Submit(3, c.isCurrent, Block()), ORVEX_RUNTIME_QUEUE_ADMITTED);
        recorded += c.recorded;
        EXPECT_EQ(Accepted(L"obrowser-audio"), recorded) << "gate " << c.gate << ", current " << c.isCurrent;
    }
    EXPECT_EQ(Accepted(L"web-browser-tab-audio-3"), 4u) << "the tab's own input takes every block";
}

// The queue result alone does not reveal a dropped block: Submit() still answers ADMITTED, and the
// loss shows only in rejectedBlocks of the input concerned.
TEST_F(OBrowserAudio, AFullInputQueueDropsTheBlockThereWithoutRefusingIt)
{
    BrowserAudio audio(graph_);
    audio.SetRecordingAudio(true);
    // 200 blocks are two seconds of audio, sent without any pause, which is far quicker than
    // playback would use them up.
    for (int block = 0; block < 200; ++block)
    {
        ASSERT_EQ(audio.Submit(6, true, Block()), ORVEX_RUNTIME_QUEUE_ADMITTED) << block;
    }
    EXPECT_GT(Input(L"web-browser-tab-audio-6")->rejectedBlocks, 0u) << "the queue was full";
    EXPECT_GT(Accepted(L"obrowser-audio"), 0u) << "the recording input got its copies";
    EXPECT_GT(Input(L"obrowser-audio")->rejectedBlocks, 0u);
}

TEST_F(OBrowserAudio, TheMasterBusHearsATabOnceWhileItIsRecorded)
{
    BrowserAudio audio(graph_);
    audio.SetRecordingAudio(true);
    ASSERT_TRUE(Input(L"obrowser-audio"));
    // The recording input has its first route send switched off, while the tab's own input has it
    // on.
    EXPECT_FALSE(Input(L"obrowser-audio")->routeSends[0].enabled);
    graph_.RegisterOutputTap({L"master", 0, 64, 0, {}});
    float loudest = 0.0f;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            // A new block goes in with every poll, so the mix keeps getting signal until the tap
            // has shown it.
            audio.Submit(5, true, Block());
            A::AudioOutputTapBlock block;
            // Empties the tap completely on each poll, so the peak covers all blocks read so far.
            while (graph_.TryReadOutputTapBlock(L"master", block))
            {
                for (const float sample : block.samples)
                {
                    loudest = std::max(loudest, std::fabs(sample));
                }
            }
            // Lies between silence and the expected 0.25, so waiting ends once the tab can be
            // heard.
            return loudest > 0.2f;
        }));
    EXPECT_TRUE(Input(L"web-browser-tab-audio-5")->routeSends[0].enabled);
    // A second copy through the recording input would add up to about 0.5.
    EXPECT_NEAR(loudest, 0.25f, 0.01f) << "the recording input does not play into the master bus too";
    graph_.RemoveOutputTap(L"master");
}

TEST_F(OBrowserAudio, ReconcileFollowsTheTabsArrayAndLeavesEverythingWithoutOne)
{
    BrowserAudio audio(graph_);
    for (std::int32_t tab : {1, 2, 3})
    {
        ASSERT_EQ(audio.Submit(tab, false, Block()), ORVEX_RUNTIME_QUEUE_ADMITTED);
    }
    // A missing array, an object and null all count as no information about the tabs, so nothing
    // is removed.
    for (const char* json : {"{}", "{\"tabs\":{}}", "{\"tabs\":null}"})
    {
        audio.Reconcile(Workspace(json));
        EXPECT_EQ(audio.TabInputs().size(), 3u) << json;
    }
    // The entry without an id is passed over, and the rest of the array still counts.
    audio.Reconcile(Workspace("{\"tabs\":[{\"id\":2},{\"title\":\"no id\"}]}"));
    EXPECT_EQ((audio.TabInputs()), (std::map<std::int32_t, std::wstring>{{2, L"web-browser-tab-audio-2"}}));
    EXPECT_FALSE(Input(L"web-browser-tab-audio-1"));
    EXPECT_FALSE(Input(L"web-browser-tab-audio-3"));

    // Unlike a missing array, an empty one states that no tabs are left.
    audio.Reconcile(Workspace("{\"tabs\":[]}"));
    EXPECT_TRUE(audio.TabInputs().empty());
    EXPECT_FALSE(Input(L"web-browser-tab-audio-2"));
    EXPECT_TRUE(Input(L"obrowser-audio")) << "the recording input stays";
}

TEST_F(OBrowserAudio, DestroyingTheObjectRemovesEveryInputItMade)
{
    const std::size_t before = graph_.Snapshot().inputs.size();
    {
        BrowserAudio audio(graph_);
        audio.Submit(4, false, Block());
        audio.Submit(9, false, Block());
        // Three more than before: the recording input and those of tabs 4 and 9.
        ASSERT_EQ(graph_.Snapshot().inputs.size(), before + 3);
    }
    EXPECT_EQ(graph_.Snapshot().inputs.size(), before);
    BrowserAudio again(graph_);
    EXPECT_TRUE(Input(L"obrowser-audio")) << "a new object registers the recording input again";
}

TEST_F(OBrowserAudio, ARefusedRegistrationFailsTheBlockAndTheTabsNextBlockTriesAgain)
{
    // The graph is stopped before the object is made, so the tab's registration is refused.
    graph_.Stop();
    BrowserAudio audio(graph_);
    EXPECT_EQ(audio.Submit(2, true, Block()), ORVEX_RUNTIME_QUEUE_FULL);
    EXPECT_TRUE(audio.TabInputs().empty());
    graph_.Start(GraphConfig());
    // The refused tab was not remembered, so its next block starts a new registration on the
    // running graph.
    EXPECT_EQ(audio.Submit(2, true, Block()), ORVEX_RUNTIME_QUEUE_ADMITTED);
    EXPECT_TRUE(Input(L"web-browser-tab-audio-2"));

    // An input of that id made by someone else refuses the tab's registration.
    graph_.RegisterInput([] {
        A::AudioInputDescriptor taken;
        taken.id = BrowserAudio::TabInputId(8);
        A::AudioGraphConfig config = GraphConfig();
        taken.format = A::MakeAudioFormatDescriptor(config);
        taken.queueDepth = 8;
        return taken;
    }());
    EXPECT_EQ(audio.Submit(8, false, Block()), ORVEX_RUNTIME_QUEUE_FULL);
    // The tab stays out of the list, so the object does not take the foreign input for its own.
    EXPECT_FALSE(audio.TabInputs().contains(8));
    // Removing the foreign input frees the id, and the same object succeeds with the tab's next
    // block.
    graph_.RemoveInput(BrowserAudio::TabInputId(8));
    EXPECT_EQ(audio.Submit(8, false, Block()), ORVEX_RUNTIME_QUEUE_ADMITTED);
}

} // namespace
