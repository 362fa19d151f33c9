// The preview update, preview command and source command jobs over a running session
// whose video provider is a test double that records the commands it is sent and
// reports the playback state the test sets.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"
#include "tests/session/support/described_provider_instance.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace Orvex::Native::Runtime::Jobs;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Providers = Orvex::Native::Runtime::Providers;

namespace
{

// What the provider sessions of one factory saw.
struct Observed
{
    // Guards `commands` only. `state` and `playbackReads` are atomics, so a test can set or read
    // them without taking the lock.
    std::mutex mutex;
    std::vector<Providers::SourceProviderCommand> commands;
    std::atomic<std::uint32_t> state{Providers::kPlaybackUnavailable};
    std::atomic<int> playbackReads{0};

    // Returns a copy made under the lock, so the caller can inspect the list without holding the
    // mutex.
    std::vector<Providers::SourceProviderCommand> Commands()
    {
        std::lock_guard lock(mutex);
        return commands;
    }
    // Forgets the commands and the read count but leaves `state` alone, so a playback state set by
    // a test survives a clear.
    void Clear()
    {
        std::lock_guard lock(mutex);
        commands.clear();
        playbackReads = 0;
    }
};

// Writes to an `Observed` it shares with the factory and the fixture, so what it recorded can
// still be read after the instance is gone.
class RecordingInstance final : public ProviderTestDoubles::DescribedInstance
{
public:
    RecordingInstance(const Core::SourceDefinitionRecord& source, std::shared_ptr<Observed> observed)
        : DescribedInstance(source), observed_(std::move(observed))
    {
    }
    Providers::SourceProviderResult Activate() override { return {}; }
    Providers::SourceProviderResult Deactivate() override { return {}; }
    Providers::SourceProviderResult UpdateSettings(const Providers::SourceProviderSettings&,
                                                   const Providers::SourceProviderRuntimeRenderContext&) override
    {
        return {};
    }
    Providers::SourceProviderResult ExecuteCommand(const Providers::SourceProviderCommand& command) override
    {
        std::lock_guard lock(observed_->mutex);
        observed_->commands.push_back(command);
        return {};
    }
    // Counts each read, which lets a test prove that the state was never asked for. The method is
    // const, yet it can count because the shared pointer's target is not const. The snapshot is
    // reported as available whatever the state, so only `state` varies between tests.
    bool TryGetPlaybackSnapshot(Providers::SourceProviderPlaybackSnapshot& out) const override
    {
        ++observed_->playbackReads;
        out = Providers::SourceProviderPlaybackSnapshot{};
        out.available = true;
        out.state = observed_->state.load();
        return true;
    }
    Providers::SourceProviderResult Destroy() override { return {}; }

private:
    std::shared_ptr<Observed> observed_;
};

// Hands the same `Observed` to every instance it creates, so the commands of all their sessions
// land in one list in the order they arrive.
class RecordingFactory final : public Providers::ISourceProviderFactory
{
public:
    RecordingFactory(std::uint32_t type, std::shared_ptr<Observed> observed) : observed_(std::move(observed))
    {
        // The key and the type must agree with what the fixture uses to open its preview. The type
        // is therefore passed in, not fixed here.
        entry_.providerKey = L"Video";
        entry_.sourceTypeValue = type;
        entry_.capabilities = 1;
        entry_.videoDeliveryFlags = 2;
    }
    Providers::SourceProviderCatalogEntry DescribeProvider() const override { return entry_; }
    std::unique_ptr<Providers::ISourceProviderInstance>
    CreateProvider(const Providers::SourceProviderCreateContext& context) override
    {
        return std::make_unique<RecordingInstance>(context.source, observed_);
    }

private:
    Providers::SourceProviderCatalogEntry entry_;
    std::shared_ptr<Observed> observed_;
};

constexpr const wchar_t* kPreview = L"preview-1";

class SourceProviderCommandJobs : public testing::Test
{
protected:
    // Replaces the registered video provider with the recording one and then opens a preview on
    // it. The swap has to come before the open, or the preview would be created by the provider
    // registered earlier. A fatal assertion here makes the framework skip the test body, so a test
    // can rely on an open preview.
    void SetUp() override
    {
        session_ = MakeProviderSession(folder_, environment_);
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->SourceProviders(), nullptr);
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(session_->CoreSession()->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // The type value is read from the existing entry while it is still registered, because the
        // replacement factory and the later requests must carry the same number.
        for (const Providers::SourceProviderCatalogEntry& entry : session_->SourceProviders()->RegisteredProviders())
        {
            if (entry.providerKey == L"Video")
            {
                videoType_ = entry.sourceTypeValue;
            }
        }
        session_->SourceProviders()->UnregisterProvider(L"Video");
        ASSERT_TRUE(session_->SourceProviders()
                        ->RegisterProvider(std::make_shared<RecordingFactory>(videoType_, observed_))
                        .Succeeded());
        const Outcome opened = Take(session_->OpenSourceProviderPreviewSource(
            kPreview, L"Video", videoType_, L"Clip", {{L"path", Core::SettingValue::Text(L"/clips/a.mp4")}}));
        ASSERT_EQ(opened.code, 0u) << std::string(opened.message.begin(), opened.message.end());
        // A zero code from the open does not mean that the session can already be found, so the
        // loop polls every 5 ms for up to 60 seconds. It ends on success and on timeout alike,
        // which is why the assertion below looks the session up again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!session_->SourceProviders()->FindSession(kPreview) && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(session_->SourceProviders()->FindSession(kPreview)) << "the preview never opened";
        // Drops whatever opening the preview caused, so each test counts commands and state reads
        // from zero.
        observed_->Clear();
    }

    // Runs even when a fatal assertion ended `SetUp` early, hence the check that a session exists.
    void TearDown() override
    {
        if (session_)
        {
            session_->BeginDestroy();
        }
    }

    // Executes one job directly through the session, without putting it on a queue here. The
    // separate `WorkspaceJobOutcome` is discarded; tests judge a job by the returned code and
    // message and by the recorded commands.
    Outcome Run(WorkspaceJobRequest request)
    {
        WorkspaceJobRecord record;
        record.request = std::move(request);
        WorkspaceJobOutcome outcome;
        return Take(session_->ExecuteWorkspaceJob(record, outcome));
    }

    // `text8` carries the id of the target, the open preview by default. The tests use kind 14 for
    // a preview update, 16 for a preview command and 38 for a source command.
    WorkspaceJobRequest Request(std::uint32_t kind, std::uint32_t subKind, std::wstring id = kPreview)
    {
        WorkspaceJobRequest request;
        request.kind = kind;
        request.subKind = subKind;
        request.text8 = std::move(id);
        return request;
    }

    // For this job the sub-kind is the source type, and `number64` says whether to restart: 0 for
    // no, 1 for yes. The path is b.mp4 where `SetUp` opened a.mp4, so the update carries a real
    // change of settings.
    WorkspaceJobRequest Update(std::int64_t restart)
    {
        WorkspaceJobRequest request = Request(14, videoType_);
        request.text48 = L"Video";
        request.text40 = L"Clip";
        request.sourceSettings = {{L"path", Core::SettingValue::Text(L"/clips/b.mp4")}};
        request.number64 = restart;
        return request;
    }

    // Gives an empty string when no collection is active. The local shared pointer keeps the
    // snapshot alive while its collections are walked.
    std::wstring ActiveCollectionId()
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain = session_->CoreSession()->AcquireDomainState();
        for (const Core::CollectionRecord& collection : domain->collections)
        {
            if (collection.is_active)
            {
                return collection.id;
            }
        }
        return {};
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    // Declared after the folder, environment and capture, so it is destroyed before them and they
    // stay in place while the session goes away.
    std::unique_ptr<ApplicationSession> session_;
    std::uint32_t videoType_ = 0;
    std::shared_ptr<Observed> observed_ = std::make_shared<Observed>();
};

// A preview updated while it played starts again; one that was paused, or an update
// that asks for no restart, sends nothing, and the latter never asks for the state.
TEST_F(SourceProviderCommandJobs, APreviewUpdateRestartsOnlyAPreviewThatWasPlaying)
{
    observed_->state = Providers::kPlaybackPlaying;
    // The preview is playing, so a restart would be possible; only the zero flag prevents it. Zero
    // state reads show that the flag is tested before the provider is asked.
    EXPECT_EQ(Run(Update(0)).code, 0u);
    EXPECT_TRUE(observed_->Commands().empty());
    EXPECT_EQ(observed_->playbackReads.load(), 0);

    // Here the restart is requested but the state is not the playing one, so the state alone must
    // hold the command back.
    observed_->state = 3;
    EXPECT_EQ(Run(Update(1)).code, 0u);
    EXPECT_TRUE(observed_->Commands().empty());

    observed_->state = Providers::kPlaybackPlaying;
    const Outcome restarted = Run(Update(1));
    EXPECT_EQ(restarted.code, 0u) << std::string(restarted.message.begin(), restarted.message.end());
    // The list was not cleared between the three updates, so a size of 1 means that the last one
    // sent the only command: kind 100 at position 0.
    const std::vector<Providers::SourceProviderCommand> sent = observed_->Commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 100u);
    EXPECT_EQ(sent[0].position0, 0);

}

// Built from the job's numbers, a preview command takes the sub-kind for its kind and
// `number64` for both positions; an attached command goes as it is.
TEST_F(SourceProviderCommandJobs, APreviewCommandIsBuiltFromTheJobOrSentAsAttached)
{
    // Sub-kind 142 with `number64` 7 must arrive as kind 142, flags 0 and both positions 7.
    WorkspaceJobRequest step = Request(16, 142);
    step.number64 = 7;
    EXPECT_EQ(Run(std::move(step)).code, 0u);
    std::vector<Providers::SourceProviderCommand> sent = observed_->Commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 142u);
    EXPECT_EQ(sent[0].flags, 0u);
    EXPECT_EQ(sent[0].position0, 7);
    EXPECT_EQ(sent[0].position1, 7);

    // These sub-kinds cannot be built from the job's numbers. 143 is refused although its
    // neighbour 142 was accepted, and 141 is refused here but goes through below when a command is
    // attached.
    for (const std::uint32_t refused : {0u, 1u, 99u, 106u, 125u, 135u, 141u, 143u})
    {
        const Outcome outcome = Run(Request(16, refused));
        EXPECT_EQ(outcome.code, 1u) << refused;
        EXPECT_EQ(outcome.message, L"This playback command is unavailable.") << refused;
    }

    // Removes the 142 command recorded above, so the count below covers the attached command
    // alone.
    observed_->Clear();
    WorkspaceJobRequest attached = Request(16, 141);
    attached.providerCommand = WorkspaceProviderCommand{kPreview, {}};
    attached.providerCommand->command.kind = 141;
    // The positions differ on purpose: a command built from `number64` would hold one value in
    // both, so a `position1` of 9 shows that the attached command was used.
    attached.providerCommand->command.position0 = 3;
    attached.providerCommand->command.position1 = 9;
    EXPECT_EQ(Run(std::move(attached)).code, 0u);
    sent = observed_->Commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 141u);
    EXPECT_EQ(sent[0].position1, 9);
}

TEST_F(SourceProviderCommandJobs, ASourceCommandChecksItsKindAndFlagsAndOnTheBrowserLaneItsSource)
{
    struct Case
    {
        std::uint32_t subKind;
        std::uint64_t flags;
        bool sent;
    };
    // Kind 1 accepts flags 0 and 1 but not 2, while kind 100 accepts only 0 of the two tried. Kind
    // 142 is refused although the preview command job takes it, so the two jobs do not share one
    // list of kinds.
    for (const Case& c : {Case{1, 0, true}, Case{1, 1, true}, Case{1, 2, false}, Case{100, 0, true},
                          Case{100, 1, false}, Case{134, 0, true}, Case{142, 0, false}, Case{2, 0, false}})
    {
        observed_->Clear();
        WorkspaceJobRequest request = Request(38, c.subKind);
        // `number72` supplies the flags and `number64` the position, so 5 must come back as
        // `position0`.
        request.number72 = c.flags;
        request.number64 = 5;
        const Outcome outcome = Run(std::move(request));
        const std::vector<Providers::SourceProviderCommand> sent = observed_->Commands();
        // A refusal has to stop before the provider, so the empty list matters as much as the code
        // and the message.
        if (!c.sent)
        {
            EXPECT_EQ(outcome.code, 1u) << c.subKind << " " << c.flags;
            EXPECT_EQ(outcome.message, L"The requested operation is not available.") << c.subKind;
            EXPECT_TRUE(sent.empty()) << c.subKind;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.subKind << " " << c.flags;
        EXPECT_EQ(sent[0].kind, c.subKind);
        EXPECT_EQ(sent[0].flags, c.flags);
        EXPECT_EQ(sent[0].position0, 5);
    }

    // An attached browser command runs on the browser lane: a preview is no browser
    // source of the active collection, so it is refused unless it is a pointer
    // interaction, which goes through unchecked.
    const auto attached = [&](std::uint32_t kind, std::uint32_t flags)
    {
        WorkspaceJobRequest request = Request(38, kind);
        // Names the active collection, so the refusal below comes from the source and not from a
        // missing collection id.
        request.text24 = ActiveCollectionId();
        request.providerCommand = WorkspaceProviderCommand{kPreview, {}};
        request.providerCommand->command.kind = kind;
        request.providerCommand->command.flags = flags;
        return request;
    };
    observed_->Clear();
    // Fails with code 4, unlike the code 1 for a bad kind or flags: the command is refused because
    // of its source.
    const Outcome reload = Run(attached(3, 0));
    EXPECT_EQ(reload.code, 4u);
    EXPECT_EQ(reload.message, L"This source is no longer available for interaction.");
    const Outcome click = Run(attached(10, 0x2000));
    EXPECT_EQ(click.code, 0u) << std::string(click.message.begin(), click.message.end());
    // Two jobs ran since the clear and one command arrived, of kind 10, so the refused one never
    // reached the provider.
    const std::vector<Providers::SourceProviderCommand> sent = observed_->Commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 10u);
}

} // namespace
