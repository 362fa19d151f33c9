// The host's state observer on a session with a real core: the initial publication, the
// committed changes that follow once an external command executor runs triggers, a host
// callback that switches studio mode from inside, and closing at shutdown.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CommittedStateObserver.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

// Tests the state observer on a session whose core opens a database in a temporary folder. The
// fixture builds the session from the core and observer rows, creates a studio collection and
// records delivered batches as text. A test registers the recording callback, installs an executor
// where it needs committed changes, and then alters state through the session. The batches are
// read straight after each call, so delivery has to be complete when the call returns.
ApplicationSessionTables ObservedCoreRows()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    AppendStateObserverSessionRows(tables);
    return tables;
}

// Does nothing, because the tests only need a non-null executor to be registered for the core's
// reports to be connected.
void IgnoreCommand(void*, const OrvexRuntimeExternalCommandExecuteArgs*, OrvexRuntimeExternalCommandExecuteResult*) {}

class SessionStateObserver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        ObservedCoreRows());
        // The helpers below dereference the core session without a check, so a missing one has to
        // stop the test here.
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
    }
    void TearDown() override
    {
        if (session_)
        {
            // Closes the observer while the fixture is still whole. The recording members are
            // declared after session_ and so are destroyed before it; a batch delivered during the
            // session's destruction would write into dead vectors. After the shutdown test this is
            // a second call, so repeating it must do no harm.
            session_->BeginDestroy();
        }
    }

    StateObserverRegistration Recording()
    {
        return {[this](std::span<const StateFact> batch, const std::wstring&)
                {
                    std::vector<std::wstring> described;
                    for (const StateFact& fact : batch)
                    {
                        described.push_back(std::to_wstring(fact.kind) + L"|" + fact.key + L"|" + fact.scope + L"|" +
                                            fact.value + (fact.initial ? L"|initial" : L""));
                    }
                    // Stored before the hook runs, so a batch caused by the hook lands behind the
                    // one being handled.
                    batches_.push_back(std::move(described));
                    // Calling an empty std::function throws, and most tests set no hook.
                    if (onBatch_)
                    {
                        onBatch_();
                    }
                    return true;
                },
                &user_};
    }

    void RunTriggers()
    {
        ASSERT_TRUE(session_->RegisterExternalCommandExecutor({IgnoreCommand, &user_, {}}).Succeeded());
    }

    // Looks for the exact text in all batches recorded since the last clear. An initial fact ends
    // in "|initial" and so does not count as a later change.
    bool Received(const std::wstring& fact) const
    {
        return std::any_of(batches_.begin(), batches_.end(),
                           [&](const std::vector<std::wstring>& batch)
                           { return std::find(batch.begin(), batch.end(), fact) != batch.end(); });
    }

    std::wstring ProgramScene() const { return session_->CoreSession()->StudioTransitionState().programSceneId; }

    // Declared before session_ and so destroyed after it; the folder must outlast the session
    // whose database lies in it.
    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::vector<std::vector<std::wstring>> batches_;
    std::function<void()> onBatch_;
    int user_ = 0;
};

TEST_F(SessionStateObserver, RegistrationPublishesTheDomainThenStudioModeAllInitial)
{
    const std::wstring program = ProgramScene();
    ASSERT_FALSE(program.empty());
    ASSERT_TRUE(session_->RegisterStateObserver(Recording()).Succeeded());
    // Two batches are the minimum, since both are indexed below; more may follow, but each fact in
    // them must be initial too.
    ASSERT_GE(batches_.size(), 2u);
    const std::vector<std::wstring>& domain = batches_.front();
    EXPECT_NE(std::find(domain.begin(), domain.end(), L"1|" + program + L"|Global|true|initial"), domain.end());
    for (const std::vector<std::wstring>& batch : batches_)
    {
        for (const std::wstring& fact : batch)
        {
            EXPECT_TRUE(fact.ends_with(L"|initial")) << std::string(fact.begin(), fact.end());
        }
    }
    EXPECT_EQ(batches_[1], std::vector<std::wstring>{L"9|StudioMode|Global|false|initial"});
}

TEST_F(SessionStateObserver, CommittedChangesReachTheHostWhileTriggersRun)
{
    ASSERT_TRUE(session_->RegisterStateObserver(Recording()).Succeeded());
    // Without an executor the core's reports are not connected.
    ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
    EXPECT_FALSE(Received(L"9|StudioMode|Global|true"));
    // Puts studio mode back, so that enabling it again below is a real change.
    ASSERT_TRUE(session_->DisableStudioMode().Succeeded());

    RunTriggers();
    ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
    EXPECT_TRUE(Received(L"9|StudioMode|Global|true"));

    // Read before the switch, as the id of the outgoing scene is needed to find its "false" fact.
    const std::wstring old = ProgramScene();
    const std::wstring collection = session_->CoreSession()->DomainState().collections.front().id;
    ASSERT_TRUE(session_->CreateCoreScene(collection, L"Second").Succeeded());
    std::wstring second;
    // The new scene's id is looked up by its name.
    for (const Core::SceneRecord& scene : session_->CoreSession()->DomainState().scenes)
    {
        if (scene.name == L"Second")
        {
            second = scene.id;
        }
    }
    ASSERT_FALSE(second.empty());
    // Drops the earlier batches, so front() is the first one caused by the scene switch.
    batches_.clear();
    ASSERT_TRUE(session_->SetCoreProgramScene(second).Succeeded());
    ASSERT_FALSE(batches_.empty());
    const std::vector<std::wstring>& change = batches_.front();
    const auto oldOff = std::find(change.begin(), change.end(), L"1|" + old + L"|Global|false");
    const auto newOn = std::find(change.begin(), change.end(), L"1|" + second + L"|Global|true");
    ASSERT_NE(oldOff, change.end());
    ASSERT_NE(newOn, change.end());
    // Both iterators point into the same batch, so this compares positions: the old scene goes off
    // before the new one comes on, and a host never sees two program scenes.
    EXPECT_LT(oldOff, newOn);

    // Removing the executor disconnects the core again.
    ASSERT_TRUE(session_->RegisterExternalCommandExecutor({nullptr, nullptr, {}}).Succeeded());
    batches_.clear();
    ASSERT_TRUE(session_->DisableStudioMode().Succeeded());
    EXPECT_TRUE(batches_.empty());
}

TEST_F(SessionStateObserver, ACallbackThatSwitchesStudioModeGetsItsFactNextAndTheCallReturns)
{
    // The executor comes first, so the core's reports are already connected when the callback
    // changes studio mode during registration.
    RunTriggers();
    RuntimeResult switched;
    bool once = true;
    onBatch_ = [&]
    {
        if (once)
        {
            // Cleared before the switch, because the batch that the switch causes runs this hook
            // again.
            once = false;
            switched = session_->EnableStudioMode();
        }
    };
    ASSERT_TRUE(session_->RegisterStateObserver(Recording()).Succeeded());
    ASSERT_TRUE(switched.Succeeded());
    ASSERT_GE(batches_.size(), 2u);
    // The domain batch first, then the fact the callback caused.
    EXPECT_EQ(batches_[1], std::vector<std::wstring>{L"9|StudioMode|Global|true"});
}

TEST_F(SessionStateObserver, ShutdownClosesTheObserver)
{
    ASSERT_TRUE(session_->RegisterStateObserver(Recording()).Succeeded());
    session_->BeginDestroy();
    // The observer object stays reachable after shutdown has begun; only its callback is gone.
    EXPECT_FALSE(session_->StateObserver()->HasCallback());
    const RuntimeResult late = session_->StateObserver()->Register(Recording(), nullptr, {});
    // A late registration is refused with a code of its own, so a caller can tell shutdown from
    // other failures.
    EXPECT_EQ(late.code, RuntimeCode::Closing);
}

} // namespace
