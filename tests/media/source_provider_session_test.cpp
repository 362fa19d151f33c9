/*
 * Runs a SourceProviderSession against a scripted provider and checks when the session calls it,
 * what it reports and how it shuts down. The fixture owns the script and the shared revision
 * counter, while the session owns the provider instance, which writes its calls into the script.
 * Tests set failure flags in the script, drive the session, then compare the recorded calls and
 * the snapshot. Views open the provider in two steps, shown and then live, and closing undoes them
 * in reverse. Destroying first shuts out new callbacks, waits for running ones and then tears the
 * provider down.
 */
#include "runtime/media/providers/SourceProviderSession.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime::Providers;

// Kept outside the instance because the session deletes the instance during Destroy, and the calls
// must still be readable after that. The instance reads the flags at the time of each call, so a
// test can change them midway.
struct ProviderScript
{
    std::vector<std::string> calls;
    bool failShow = false;
    bool failActivate = false;
    bool throwActivate = false;
    bool failHide = false;
    bool failDestroy = false;
    bool throwHealth = false;
    SourceProviderHealthSnapshot health;
};

// UpdateSettings is not overridden, so the settings test meets the default of the interface.
class RecordingInstance final : public ISourceProviderInstance
{
public:
    explicit RecordingInstance(ProviderScript& script) : script_(script) {}
    // Makes the moment visible at which the session gives up its ownership.
    ~RecordingInstance() override { script_.calls.push_back("deleted"); }

    SourceProviderDescriptor DescribeSourceProvider() const override { return {}; }
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink&) override {}
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) override {}
    void DetachSinks() noexcept override { script_.calls.push_back("DetachSinks"); }
    // Not recorded, so health queries do not disturb the call lists that the tests compare.
    SourceProviderHealthSnapshot Health() const override
    {
        if (script_.throwHealth)
        {
            throw std::runtime_error("probe");
        }
        return script_.health;
    }
    SourceProviderResult Show() override { return Step("Show", script_.failShow); }
    SourceProviderResult Hide() override { return Step("Hide", script_.failHide); }
    SourceProviderResult Activate() override
    {
        if (script_.throwActivate)
        {
            // Recorded before the throw, so that the thrown and the returned failure leave the
            // same list of calls.
            script_.calls.push_back("Activate");
            throw std::runtime_error("boom");
        }
        return Step("Activate", script_.failActivate);
    }
    SourceProviderResult Deactivate() override { return Step("Deactivate", false); }
    SourceProviderResult ExecuteCommand(const SourceProviderCommand&) override { return Step("Command", false); }
    void PrepareDestroy() noexcept override { script_.calls.push_back("PrepareDestroy"); }
    SourceProviderResult Destroy() override { return Step("Destroy", script_.failDestroy); }

private:
    // The call is noted even when it fails, because the tests care about what was attempted.
    SourceProviderResult Step(const char* name, bool fail)
    {
        script_.calls.push_back(name);
        return fail ? MakeProviderResult(8, L"Camera is busy.") : OkProviderResult();
    }

    ProviderScript& script_;
};

struct SessionFixture
{
    // Must be declared before the session. Members are destroyed in reverse order, and the
    // instance still writes "deleted" into the script while the session goes away.
    ProviderScript script;
    // Shared with the session, so a test can watch the counter or preset it from outside.
    std::shared_ptr<std::atomic<std::uint64_t>> revision = std::make_shared<std::atomic<std::uint64_t>>(1);
    std::unique_ptr<SourceProviderSession> session;

    SessionFixture()
    {
        Core::SourceDefinitionRecord source;
        source.id = L"s1";
        source.provider_key = L"Image";
        source.source_type_value = 2;
        SourceProviderCatalogEntry entry;
        entry.providerKey = L"Image";
        entry.capabilities = 1;
        entry.videoDeliveryFlags = 2;
        session = std::make_unique<SourceProviderSession>(source, entry, std::make_unique<RecordingInstance>(script),
                                                          revision);
    }
};

using Calls = std::vector<std::string>;

// Follows the view counts up and down. Argument 2 adds a view that is just visible, while 1 adds a
// live view, which counts as visible too. One call with 2 and two with 1 thus give three visible
// and two live views.
TEST(SourceProviderSessionTest, StartsReadyAndCountsViews)
{
    SessionFixture f;
    SourceProviderSessionSnapshot snapshot = f.session->Snapshot();
    EXPECT_EQ(snapshot.state, SourceProviderSessionState::Ready);
    EXPECT_EQ(snapshot.health.state, SourceProviderHealthState::Ready);
    EXPECT_EQ(snapshot.health.messageKey, L"status.fd3f74bdae491e27");
    EXPECT_EQ(snapshot.videoDeliveryFlags, 2u);

    ASSERT_TRUE(f.session->Activate(2).Succeeded());
    EXPECT_EQ(f.session->Snapshot().state, SourceProviderSessionState::Visible);
    ASSERT_TRUE(f.session->Activate(1).Succeeded());
    ASSERT_TRUE(f.session->Activate(1).Succeeded());
    // The provider is called when a count leaves zero: Show for the first visible view, Activate
    // for the first live one. The third view adds no call.
    EXPECT_EQ(f.script.calls, (Calls{"Show", "Activate"}));
    snapshot = f.session->Snapshot();
    EXPECT_EQ(snapshot.state, SourceProviderSessionState::Live);
    EXPECT_EQ(snapshot.visibleViewCount, 3u);
    EXPECT_EQ(snapshot.liveViewCount, 2u);
    EXPECT_EQ(snapshot.health.messageKey, L"status.8612f9eda1526c12");
    EXPECT_EQ(snapshot.revision, 3u);

    ASSERT_TRUE(f.session->Deactivate(1).Succeeded());
    ASSERT_TRUE(f.session->Deactivate(1).Succeeded());
    EXPECT_EQ(f.session->Snapshot().state, SourceProviderSessionState::Visible);
    // The live count is already zero, so this is refused. The remaining visible view is untouched,
    // which is why the next call with 2 still succeeds and brings on Hide.
    EXPECT_EQ(f.session->Deactivate(1).messageKey, L"native.fcf0daa97622b7e6");
    ASSERT_TRUE(f.session->Deactivate(2).Succeeded());
    EXPECT_EQ(f.script.calls, (Calls{"Show", "Activate", "Deactivate", "Hide"}));
    snapshot = f.session->Snapshot();
    EXPECT_EQ(snapshot.state, SourceProviderSessionState::Ready);
    EXPECT_EQ(snapshot.health.messageKey, L"status.SourceProviderLifecycle.7cf7e2b3e4b8");
    // No view at all is left, which has a message key of its own, different from the one for a
    // missing live view.
    EXPECT_EQ(f.session->Deactivate(2).messageKey, L"native.eec4129a437419be");
}

// Show has already succeeded when Activate fails, so the session must undo it with Hide and leave
// both counts at zero. An exception from the provider does not escape; it becomes a result with
// the same code 8 as the returned failure.
TEST(SourceProviderSessionTest, AFailingActivationHidesAgainAndRecordsTheFailure)
{
    for (bool throws : {false, true})
    {
        SessionFixture f;
        f.script.failActivate = !throws;
        f.script.throwActivate = throws;
        const std::uint64_t before = f.revision->load();
        const SourceProviderResult result = f.session->Activate(1);
        EXPECT_EQ(result.code, 8u);
        EXPECT_EQ(f.script.calls, (Calls{"Show", "Activate", "Hide"}));
        const SourceProviderSessionSnapshot snapshot = f.session->Snapshot();
        EXPECT_EQ(snapshot.visibleViewCount, 0u);
        EXPECT_EQ(snapshot.liveViewCount, 0u);
        // State and health are separate: the session is Ready for another try, while its health
        // keeps the failure for display.
        EXPECT_EQ(snapshot.state, SourceProviderSessionState::Ready);
        EXPECT_EQ(snapshot.health.state, SourceProviderHealthState::Failed);
        EXPECT_EQ(snapshot.health.statusText, result.message);
        // The failure is a change that readers of the counter have to notice, though no view was
        // added.
        EXPECT_GT(f.revision->load(), before);
        if (throws)
        {
            EXPECT_EQ(result.diagnostic, L"activation: boom");
        }
    }
}

// There are two hurdles with separate message keys: without a view any command is refused, and
// with a merely visible view kind 103 still is. Kind 1 is content with the visible view, and kind
// 103 passes once a live view exists.
TEST(SourceProviderSessionTest, CommandsNeedAViewAndLiveOnlyKindsALiveView)
{
    SessionFixture f;
    SourceProviderCommand command;
    command.kind = 103;
    EXPECT_EQ(f.session->ExecuteCommand(command).messageKey, L"native.fa0d887a9056dccb");
    ASSERT_TRUE(f.session->Activate(2).Succeeded());
    const SourceProviderResult refused = f.session->ExecuteCommand(command);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.messageKey, L"native.deec0dd6bf798cf9");
    command.kind = 1;
    EXPECT_TRUE(f.session->ExecuteCommand(command).Succeeded());
    ASSERT_TRUE(f.session->Activate(1).Succeeded());
    command.kind = 103;
    EXPECT_TRUE(f.session->ExecuteCommand(command).Succeeded());
}

// The default of the interface refuses the update. The session hands that failure to the caller
// and also stores its message as health, so it shows up in later snapshots.
TEST(SourceProviderSessionTest, SettingsUpdatesUseTheInstanceDefaultAndKeepTheFailureAsHealth)
{
    SessionFixture f;
    const SourceProviderResult result = f.session->UpdateSettings({}, {});
    EXPECT_EQ(result.code, 1u);
    EXPECT_EQ(f.session->Snapshot().health.statusText, L"Source must be reopened before settings can change.");
    EXPECT_EQ(f.session->Snapshot().health.state, SourceProviderHealthState::Failed);
}

TEST(SourceProviderSessionTest, HealthReportsAreFilteredAndOnlyChangesCount)
{
    SessionFixture f;
    f.session->RefreshProviderHealth(); // state 0: ignored
    EXPECT_EQ(f.session->Snapshot().health.state, SourceProviderHealthState::Ready);

    // The state of the report is kept, but a text containing a link is replaced by a general
    // sentence with its own key. The detail and the native code are dropped.
    f.script.health.state = SourceProviderHealthState::Warning;
    f.script.health.statusText = L"see https://example.test";
    f.script.health.detail = L"kept out";
    f.script.health.nativeCode = 9;
    f.session->RefreshProviderHealth();
    SourceProviderHealthSnapshot health = f.session->Snapshot().health;
    EXPECT_EQ(health.state, SourceProviderHealthState::Warning);
    EXPECT_EQ(health.statusText, L"Source status could not be updated.");
    EXPECT_EQ(health.messageKey, L"status.SourceProviderLifecycle.e322a1e2bc85");
    EXPECT_TRUE(health.detail.empty());
    EXPECT_EQ(health.nativeCode, 0u);
    const std::uint64_t revision = f.revision->load();
    // The same report again must not raise the counter, or repeated polling would look like
    // constant change.
    f.session->RefreshProviderHealth();
    EXPECT_EQ(f.revision->load(), revision);

    // Here the text passes with the word "native" replaced by "Orvex". The key sent by the
    // provider is discarded and left empty.
    f.script.health.statusText = L"native camera reconnecting";
    f.script.health.messageKey = L"custom.key";
    f.session->RefreshProviderHealth();
    health = f.session->Snapshot().health;
    EXPECT_EQ(health.statusText, L"Orvex camera reconnecting");
    EXPECT_TRUE(health.messageKey.empty());

    // A throwing health query is caught and itself reported as Failed health.
    f.script.throwHealth = true;
    f.session->RefreshProviderHealth();
    health = f.session->Snapshot().health;
    EXPECT_EQ(health.state, SourceProviderHealthState::Failed);
    EXPECT_EQ(health.messageKey, L"status.SourceProviderLifecycle.072c305d7d83");
}

// The providers' own state sentences name the provider and reach the user as they
// stand; a technical text that merely ends like one is still replaced.
TEST(SourceProviderSessionTest, StateSentencesOfProvidersPassAndTechnicalTextsStayFiltered)
{
    const std::wstring generic = L"Source status could not be updated.";
    // A sentence passes if it has a plain name, then "provider", a known state and the final full
    // stop. The refused rows break this in one way each: an unlisted state, more text in front of
    // the ending, no full stop, no name, or a path, technical word or link in the name.
    const struct
    {
        const wchar_t* reported;
        std::wstring shown;
    } cases[] = {
        {L"Capture provider active.", L"Capture provider active."},
        {L"Capture provider target ready.", L"Capture provider target ready."},
        {L"Camera source provider ready.", L"Camera source provider ready."},
        {L"Image Sequence source provider destroyed.", L"Image Sequence source provider destroyed."},
        {L"native camera provider showing.", L"Orvex camera provider showing."},
        {L"Capture provider failed.", generic},
        {L"Capture provider active. Pipe closed.", generic},
        {L"Camera provider ready", generic},
        {L"provider ready.", generic},
        {L"C:\\cams provider ready.", generic},
        {L"Runtime provider active.", generic},
        {L"Camera exception provider ready.", generic},
        {L"see https://example.test provider ready.", generic},
    };
    for (const auto& c : cases)
    {
        // Copies each wide character into a narrow one, which is enough for the plain ASCII texts
        // of this table.
        SCOPED_TRACE(std::string(c.reported, c.reported + std::wcslen(c.reported)));
        // A new session per case keeps the health of one row out of the next.
        SessionFixture f;
        f.script.health.state = SourceProviderHealthState::Live;
        f.script.health.statusText = c.reported;
        f.session->RefreshProviderHealth();
        const SourceProviderHealthSnapshot health = f.session->Snapshot().health;
        EXPECT_EQ(health.state, SourceProviderHealthState::Live);
        EXPECT_EQ(health.statusText, c.shown);
        // The key belongs to the general sentence, so a provider text that passes must come
        // without one.
        EXPECT_EQ(health.messageKey, c.shown == generic ? L"status.SourceProviderLifecycle.e322a1e2bc85" : L"");
    }
}

TEST(SourceProviderSessionTest, DestroyWaitsForCallbacksThenTearsDownInOrder)
{
    SessionFixture f;
    ASSERT_TRUE(f.session->Activate(1).Succeeded());
    // Drops the Show and Activate from the setup, so that the list below holds the teardown alone.
    f.script.calls.clear();
    // Holding this scope stands for a provider callback that is still running.
    SourceProviderCallbackScope scope = f.session->EnterProviderCallback();
    ASSERT_TRUE(scope.Entered());
    EXPECT_EQ(f.session->Snapshot().activeCallbackCount, 1u);

    // With a zero timeout the call gives up at once instead of blocking. It still leaves a lasting
    // mark: the session is Closing and refuses new callbacks and views, but the provider has not
    // been touched, because a callback may still be using it.
    const SourceProviderResult early = f.session->Destroy(std::chrono::milliseconds(0));
    EXPECT_EQ(early.code, 8u);
    EXPECT_EQ(early.messageKey, L"native.b7308053a6efaaad");
    EXPECT_EQ(f.session->Snapshot().state, SourceProviderSessionState::Closing);
    EXPECT_TRUE(f.script.calls.empty());
    EXPECT_FALSE(f.session->EnterProviderCallback().Entered());
    EXPECT_EQ(f.session->Activate(1).messageKey, L"native.6b0d69d002966aa3");

    // Moving hands over the duty to leave the callback. The old scope must report itself as not
    // entered, or the one callback would be counted out twice.
    SourceProviderCallbackScope moved = std::move(scope);
    EXPECT_FALSE(scope.Entered());
    moved.Reset();
    EXPECT_EQ(f.session->Snapshot().activeCallbackCount, 0u);

    ASSERT_TRUE(f.session->Destroy(std::chrono::milliseconds(0)).Succeeded());
    // The order matters: the provider is warned first, then the live and the visible view are
    // undone, the sinks are detached before Destroy, and the instance is deleted last.
    EXPECT_EQ(f.script.calls, (Calls{"PrepareDestroy", "Deactivate", "Hide", "DetachSinks", "Destroy", "deleted"}));
    const SourceProviderSessionSnapshot snapshot = f.session->Snapshot();
    EXPECT_EQ(snapshot.state, SourceProviderSessionState::Closed);
    EXPECT_EQ(snapshot.health.state, SourceProviderHealthState::Closed);
    EXPECT_EQ(snapshot.health.messageKey, L"status.SourceProviderLifecycle.9cf9d9f5c981");
    EXPECT_EQ(snapshot.visibleViewCount, 0u);
    // Destroying a closed session again is a success, so callers need not track whether it was
    // done. The other operations are refused, each with its own key.
    EXPECT_TRUE(f.session->Destroy(std::chrono::milliseconds(0)).Succeeded());
    EXPECT_EQ(f.session->Deactivate(1).messageKey, L"native.SourceProviderLifecycle.2a49b7992d7b");
    EXPECT_EQ(f.session->ExecuteCommand({}).messageKey, L"native.SourceProviderLifecycle.f1eb0fe4ecf1");
    EXPECT_EQ(f.session->UpdateSettings({}, {}).messageKey, L"native.SourceProviderLifecycle.ba8592f93484");
    EXPECT_FALSE(f.session->EnterProviderCallback().Entered());
}

// No view was opened, so the teardown skips Deactivate and Hide. After the failed Destroy there is
// no "deleted" in the list: the session keeps the instance and stays Closing until a later call
// succeeds.
TEST(SourceProviderSessionTest, AFailingTeardownKeepsTheInstanceForALaterTry)
{
    SessionFixture f;
    f.script.failDestroy = true;
    EXPECT_EQ(f.session->Destroy(std::chrono::milliseconds(0)).code, 8u);
    EXPECT_EQ(f.session->Snapshot().state, SourceProviderSessionState::Closing);
    EXPECT_EQ(f.script.calls, (Calls{"PrepareDestroy", "DetachSinks", "Destroy"}));
    f.script.failDestroy = false;
    EXPECT_TRUE(f.session->Destroy(std::chrono::milliseconds(0)).Succeeded());
    EXPECT_EQ(f.script.calls.back(), "deleted");
}

// Starting one below the maximum, two changes would take a plain counter round to 0, and readers
// would take the newest state for an old one. The counter stays at the maximum instead.
TEST(SourceProviderSessionTest, TheRevisionCounterNeverWraps)
{
    SessionFixture f;
    f.revision->store(std::numeric_limits<std::uint64_t>::max() - 1);
    ASSERT_TRUE(f.session->Activate(2).Succeeded());
    ASSERT_TRUE(f.session->Deactivate(2).Succeeded());
    EXPECT_EQ(f.revision->load(), std::numeric_limits<std::uint64_t>::max());
}

// An unmatched leave throws instead of pushing the count below zero. A zero timeout makes the wait
// a mere poll: false while a callback is inside, true once it has left.
TEST(ShutdownBarrierTest, LeavingWithoutEnteringThrows)
{
    Runtime::Av::ShutdownBarrier barrier;
    EXPECT_THROW(barrier.LeaveCallback(), std::logic_error);
    EXPECT_TRUE(barrier.TryEnterCallback());
    EXPECT_FALSE(barrier.WaitForDrained(std::chrono::milliseconds(0)));
    barrier.LeaveCallback();
    EXPECT_TRUE(barrier.WaitForDrained(std::chrono::milliseconds(0)));
    // Closing refuses new entries even though no callback is inside.
    barrier.BeginClosing();
    EXPECT_FALSE(barrier.TryEnterCallback());
}

} // namespace
