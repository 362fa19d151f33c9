// What the integrations session reaches of the application session through its
// callbacks: a new chat message raises the trigger events "chat.message" and, when paid,
// "chat.paid" after it.

#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CommittedStateObserver.h"
#include "tests/integrations/integrations_session_fixture.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Integrations = Orvex::Native::Integrations;

// Keeps event names in the order they arrive, so the test can check both their order and their
// count. State reports are dropped.
class EventRecorder final : public TriggerStateListener
{
public:
    void ObserveApplicationState(std::wstring_view, std::wstring_view, const std::wstring&, const std::wstring&,
                                 bool) override
    {
    }
    void ObserveApplicationEvent(const std::wstring& name) override
    {
        // The test takes the same mutex when it compares the list, so an event raised on another
        // thread cannot change the vector during the comparison.
        std::lock_guard lock(mutex);
        events.push_back(name);
    }

    std::mutex mutex;
    std::vector<std::wstring> events;
};

TEST(IntegrationsCallbacks, ANewChatMessageRaisesItsTriggerEvents)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    // Both variables must point into the temporary folder before the session is constructed, so
    // that its data files land there.
    environment.Set("HOME", folder.Path().string());
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ScopedCapture capture;
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    AppendIntegrationsSessionRows(tables);
    ApplicationSession session(std::vector<std::wstring>{DatabaseArgument(folder)}, std::move(tables));
    ASSERT_NE(session.IntegrationsSession(), nullptr);
    const auto recorder = std::make_shared<EventRecorder>();
    // The test holds its own shared pointer, so the recorder can still be read after the callbacks
    // have run.
    session.StateObserver()->SetTriggerScheduler(recorder);

    Integrations::IntegrationsSessionTestAccess::WithPlatformChat(*session.IntegrationsSession(),
                                                                  [](Integrations::PlatformChatState& state)
                                                                  {
                                                                      // A failed ASSERT leaves only this lambda, but that
                                                                      // is enough to keep an unset callback from being
                                                                      // called.
                                                                      ASSERT_TRUE(state.messageAdded);
                                                                      // The unpaid message adds one event and the paid one
                                                                      // adds two, which makes the three names expected
                                                                      // below.
                                                                      state.messageAdded(false);
                                                                      state.messageAdded(true);
                                                                  });
    {
        // The block releases the lock before BeginDestroy, so an event raised during shutdown
        // would not wait on a lock this thread holds.
        std::lock_guard lock(recorder->mutex);
        EXPECT_EQ(recorder->events, (std::vector<std::wstring>{L"chat.message", L"chat.message", L"chat.paid"}));
    }
    // The viewer comment relay runs on every scheduler pass.
    EXPECT_TRUE(Integrations::IntegrationsSessionTestAccess::HasSchedulerTickHook(*session.IntegrationsSession()));
    session.BeginDestroy();
}

} // namespace
