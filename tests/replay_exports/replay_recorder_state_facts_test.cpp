// The replay recorder's states as facts of the host's state observer: a registration
// hears the recorder stopped, then a start and a stop in order, and a callback that
// reads the recorder on another thread while it is held returns.

#include "orvex/runtime/replay.h"
#include "orvex/runtime/triggers.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/replay_exports/ReplayExportsRuntime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace OrvexLifecycleTest;
using namespace OrvexReplayExportsTest;

namespace
{

// What the host's observer heard of the replay recorder, with the initial flag.
struct Hearing
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::u16string> seen;
    std::function<void()> onRecording;
    std::once_flag once;

    // The recorder may report a state again unchanged; the changes are what count.
    std::vector<std::u16string> ChangesLocked() const
    {
        const auto bare = [](const std::u16string& value) { return value.substr(0, value.find(u'|')); };
        std::vector<std::u16string> changes;
        for (const std::u16string& value : seen)
        {
            if (changes.empty() || bare(changes.back()) != bare(value))
            {
                changes.push_back(value);
            }
        }
        return changes;
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(90), [&] { return ChangesLocked().size() >= count; });
    }
    std::vector<std::u16string> Changes()
    {
        std::lock_guard lock(mutex);
        return ChangesLocked();
    }
};

int32_t Hear(void* user, const OrvexRuntimeStateChange* changes, uint64_t count, const OrvexRuntimeChar16*)
{
    auto& hearing = *static_cast<Hearing*>(user);
    bool recording = false;
    {
        std::lock_guard lock(hearing.mutex);
        for (uint64_t i = 0; i < count; ++i)
        {
            const OrvexRuntimeStateChange& change = changes[i];
            if (change.kind == ORVEX_RUNTIME_STATE_REPLAY_RECORDING && std::u16string(change.key) == u"Replay" &&
                std::u16string(change.scope) == u"Global")
            {
                const std::u16string value(change.value);
                recording = recording || value == u"true";
                hearing.seen.push_back(value + (change.initial != 0 ? u"|initial" : u""));
            }
        }
    }
    hearing.changed.notify_all();
    if (recording && hearing.onRecording)
    {
        std::call_once(hearing.once, hearing.onRecording);
    }
    return 1;
}

class ReplayRecorderStateFacts : public ReplayRuntime
{
protected:
    void Register()
    {
        OrvexRuntimeStateObserverRegistration registration{};
        registration.size = sizeof(registration);
        registration.callback = &Hear;
        registration.user = &hearing;
        ASSERT_EQ(Code(orvex_runtime_register_state_observer(runtime, &registration)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
    void TearDown() override
    {
        if (!IsZero(runtime))
        {
            OrvexRuntimeStateObserverRegistration release{};
            release.size = sizeof(release);
            release.user = &hearing;
            orvex_runtime_register_state_observer(runtime, &release);
        }
        ReplayRuntime::TearDown();
    }

    void RecordAndStop()
    {
        const std::u16string inputs =
            u"[{\"Slot\":1,\"SceneId\":\"" + SceneId() + u"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]";
        SaveSettings(RecordingFolder(), inputs, 320, 180);
        Register();
        ASSERT_TRUE(hearing.WaitFor(1)) << "the registration publishes the recorder";
        const std::u16string started = Start(1);
        ASSERT_EQ(started, u"") << std::string(started.begin(), started.end());
        ASSERT_TRUE(hearing.WaitFor(2)) << "the recorder is heard recording";
        const std::u16string stopped = Stop(1);
        ASSERT_EQ(stopped, u"") << std::string(stopped.begin(), stopped.end());
        ASSERT_TRUE(hearing.WaitFor(3)) << "and stopped";
    }

    Hearing hearing;
};

TEST_F(ReplayRecorderStateFacts, AStartAndAStopAreHeardInOrder)
{
    RecordAndStop();
    // Starting and stopping are not facts of their own.
    EXPECT_EQ(hearing.Changes(), (std::vector<std::u16string>{u"false|initial", u"true", u"false"}));
}

TEST_F(ReplayRecorderStateFacts, ACallbackThatReadsTheRecorderOnAnotherThreadReturns)
{
    // The recorder reports under its own lock; a callback that waits for another thread
    // reading the recorder would never return if the report came from under that lock.
    hearing.onRecording = [this]
    {
        std::thread reader(
            [this]
            {
                OrvexRuntimeReplayBufferSnapshot snapshot{};
                snapshot.size = sizeof(snapshot);
                snapshot.recorder_kind = 1;
                if (Code(orvex_runtime_replay_get_buffer_snapshot(runtime, &snapshot)) == ORVEX_RUNTIME_STATUS_SUCCESS)
                {
                    orvex_runtime_replay_buffer_snapshot_dispose(&snapshot);
                }
            });
        reader.join();
    };
    RecordAndStop();
    EXPECT_EQ(hearing.Changes().back(), u"false");
}

} // namespace
