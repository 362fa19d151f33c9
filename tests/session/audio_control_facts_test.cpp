// The audio graph's input control changes as facts of the committed-state observer, on a
// running session: a new input announced, each change in order, and a host callback that
// changes the graph while another thread changes it too.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/StateFacts.h"
#include "tests/audio/support/AudioTestBlocks.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
namespace Core = Orvex::Native::Core;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace std::chrono_literals;

// Both delivery callbacks compare this with StateFact::kind, so facts of other kinds never reach
// the recorded list.
constexpr std::uint32_t kAudioMuted = 7;

// A running session whose observer appends each mute fact for the global "mic" input to mutes, as
// the value plus "|initial" when the fact is flagged initial. Tests change the graph, wait until
// enough entries have arrived, then compare a copy of the list. The mutex guards mutes, because
// delivery may run on another thread.
class AudioControlFacts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        AppendAudioSessionRows(tables);
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)},
                                                       std::move(tables));
        ASSERT_NE(session->AudioGraph(), nullptr);
    }
    void TearDown() override
    {
        if (session)
        {
            // The session has to go here and not with the members: mutex, changed and mutes are
            // declared after it, so they would be destroyed first while the registered callback
            // still refers to them.
            session->BeginDestroy();
            session.reset();
        }
    }

    void Register(std::function<void()> onMuted = {})
    {
        StateObserverRegistration registration;
        // The address of user identifies the registration; releasing it later passes the same
        // pointer.
        registration.user = &user;
        registration.deliver = [this, onMuted](std::span<const StateFact> batch, const std::wstring&)
        {
            // Carried out of the locked block so that onMuted runs without the mutex. It changes
            // the graph, and a delivery caused by that takes the same non-recursive mutex.
            bool muted = false;
            {
                std::lock_guard lock(mutex);
                for (const StateFact& fact : batch)
                {
                    if (fact.kind == kAudioMuted && fact.key == L"mic" && fact.scope == L"Global")
                    {
                        mutes.push_back(fact.value + (fact.initial ? L"|initial" : L""));
                        muted = muted || fact.value == L"true";
                    }
                }
            }
            changed.notify_all();
            if (muted && onMuted)
            {
                onMuted();
            }
            return true;
        };
        // The observer is registered before the input exists, so the first entry comes from the
        // input joining. A failed assertion leaves only this helper; the test then stops at its
        // own wait.
        ASSERT_TRUE(session->RegisterStateObserver(std::move(registration)).Succeeded());
        // An input that joins the graph is announced as the first publication is.
        A::AudioGraphConfig config;
        session->AudioGraph()->RegisterInput(Orvex::Tests::Audio::Input(L"mic", config, 8));
    }

    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // The predicate is checked under the lock before sleeping, so entries that came earlier
        // count. More than count may be present on return; false means 20 seconds passed.
        return changed.wait_for(lock, 20s, [&] { return mutes.size() >= count; });
    }

    std::vector<std::wstring> Mutes()
    {
        std::lock_guard lock(mutex);
        return mutes;
    }

    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    std::unique_ptr<ApplicationSession> session;
    int user = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> mutes;
};

TEST_F(AudioControlFacts, ANewInputIsAnnouncedAndEveryChangeArrivesInOrder)
{
    Register();
    ASSERT_TRUE(WaitFor(1));
    session->AudioGraph()->SetInputMuted(L"mic", true);
    session->AudioGraph()->SetInputMuted(L"mic", false);
    session->AudioGraph()->ToggleInputMuted(L"mic");
    ASSERT_TRUE(WaitFor(4));
    EXPECT_EQ(Mutes(), (std::vector<std::wstring>{L"false|initial", L"true", L"false", L"true"}));
}

TEST_F(AudioControlFacts, ARegistrationReceivesTheInputsThatAreThereAlready)
{
    Register();
    ASSERT_TRUE(WaitFor(1));
    // Muting first makes the replay tell-tale: it must read "true|initial", not the
    // "false|initial" of the first announcement.
    session->AudioGraph()->SetInputMuted(L"mic", true);
    ASSERT_TRUE(WaitFor(2));
    // A null callback frees the slot; the next registration starts with every input.
    StateObserverRegistration release;
    release.user = &user;
    ASSERT_TRUE(session->RegisterStateObserver(std::move(release)).Succeeded());
    StateObserverRegistration again;
    again.user = &user;
    again.deliver = [this](std::span<const StateFact> batch, const std::wstring&)
    {
        {
            std::lock_guard lock(mutex);
            for (const StateFact& fact : batch)
            {
                if (fact.kind == kAudioMuted && fact.key == L"mic" && fact.scope == L"Global")
                {
                    mutes.push_back(fact.value + (fact.initial ? L"|initial" : L""));
                }
            }
        }
        changed.notify_all();
        return true;
    };
    ASSERT_TRUE(session->RegisterStateObserver(std::move(again)).Succeeded());
    ASSERT_TRUE(WaitFor(3));
    // The list is not cleared between registrations: index 0 is the first announcement, 1 the
    // mute, 2 the replay.
    EXPECT_EQ(Mutes().at(2), L"true|initial");
}

TEST_F(AudioControlFacts, ACallbackThatChangesTheGraphWhileAnotherThreadDoesReturns)
{
    // The callback changes the graph, which takes the graph's lock while the observer's
    // is held; a second thread changes the graph meanwhile, reporting under the graph's
    // lock. Neither may wait for the other.
    std::atomic<bool> inside{false};
    Register(
        [&]
        {
            // The flag is never reset, so the nested changes run at most once, however many muted
            // facts arrive.
            if (!inside.exchange(true))
            {
                std::thread other([&] { session->AudioGraph()->SetInputGain(L"mic", 0.5f); });
                // Gives the other thread time to get into its own graph change before this one
                // asks for the graph.
                std::this_thread::sleep_for(50ms);
                session->AudioGraph()->SetInputMuted(L"mic", false);
                // The callback cannot return until the other thread's change has, so a mutual wait
                // would hang the test here.
                other.join();
            }
        });
    ASSERT_TRUE(WaitFor(1));
    session->AudioGraph()->SetInputMuted(L"mic", true);
    // Four entries are the announcement, the mute and one for each change made during the
    // callback, so the gain change must add one too.
    ASSERT_TRUE(WaitFor(4)) << "both changes arrive, the callback's own after it returns";
    const std::vector<std::wstring> seen = Mutes();
    EXPECT_EQ(seen.at(1), L"true");
    // Index 2 is left unchecked, as either thread may change the graph first; the input ends
    // unmuted in both orders.
    EXPECT_EQ(seen.back(), L"false");
}

} // namespace
