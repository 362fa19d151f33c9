/*
 * Drives the source provider catalog through registration, session creation, diagnostics, health
 * passes, racing creates, shutdown and quarantine, with a fake factory in place of real media
 * providers. A test registers a TestFactory, the catalog asks it for a TestInstance per created
 * session, and the instances report back through an InstanceLog they share with the factory.
 * Because the log outlives the instances, a test can count destructions after the catalog has let
 * go of them. The order of calls matters: a provider has to be registered before its sessions are
 * created, and sessions that fail to close in ShutdownAll are then handed to the quarantine.
 */
#include "runtime/media/providers/SourceProviderCatalog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <thread>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime::Providers;

// Counters shared by one factory and the instances it makes. It is held by shared_ptr, so an
// instance can still record its own destruction and a test can read the result afterwards.
struct InstanceLog
{
    // Taken by the instance destructor and by Health while they count.
    std::mutex mutex;
    int deleted = 0;
    int healthCalls = 0;
    // Calls per source id, which lets the rotation test see who was asked and not just how often.
    std::map<std::u16string, int> healthBySource;
    int videoAttached = 0;
    int audioAttached = 0;
};

class TestInstance final : public ISourceProviderInstance
{
public:
    // The ids are copied unit by unit from wide strings into 16-bit strings, since the descriptor
    // hands out 16-bit text. This keeps plain ASCII ids, as used in these tests, unchanged.
    TestInstance(std::shared_ptr<InstanceLog> log, const Core::SourceDefinitionRecord& source, std::uint32_t size)
        : log_(std::move(log)), sourceId_(source.id.begin(), source.id.end()),
          providerKey_(source.provider_key.begin(), source.provider_key.end()), size_(size)
    {
    }
    // The deleted count is how the tests learn that the catalog really gave up an instance, as
    // opposed to just dropping it from its list.
    ~TestInstance() override
    {
        std::lock_guard lock(log_->mutex);
        ++log_->deleted;
    }
    // The two texts point into this object's own strings, so the descriptor is valid only while
    // the instance lives. The size comes from the factory, which lets a test present a descriptor
    // of the wrong size.
    SourceProviderDescriptor DescribeSourceProvider() const override
    {
        SourceProviderDescriptor descriptor;
        descriptor.structSize = size_;
        descriptor.sourceId = {24, 0, reinterpret_cast<const OrvexRuntimeChar16*>(sourceId_.data()), sourceId_.size()};
        descriptor.providerKey = {24, 0, reinterpret_cast<const OrvexRuntimeChar16*>(providerKey_.data()),
                                  providerKey_.size()};
        return descriptor;
    }
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink&) override { ++log_->videoAttached; }
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) override { ++log_->audioAttached; }
    void DetachSinks() noexcept override {}
    // Returns a default snapshot; what matters to the tests is that the call was counted, in total
    // and under this source's id.
    SourceProviderHealthSnapshot Health() const override
    {
        std::lock_guard lock(log_->mutex);
        ++log_->healthCalls;
        ++log_->healthBySource[sourceId_];
        return {};
    }
    SourceProviderResult Show() override { return {}; }
    SourceProviderResult Hide() override { return {}; }
    SourceProviderResult Activate() override { return {}; }
    SourceProviderResult Deactivate() override { return {}; }
    SourceProviderResult Destroy() override { return {}; }

private:
    std::shared_ptr<InstanceLog> log_;
    std::u16string sourceId_;
    std::u16string providerKey_;
    std::uint32_t size_;
};

// Stands in for a provider. Its public fields are set by a test before a create to shape the
// outcome, and read afterwards to see what the catalog passed in.
class TestFactory : public ISourceProviderFactory
{
public:
    // The defaults match those of Source() below, so a default factory and a default source fit
    // together and a test names only what it wants to differ.
    explicit TestFactory(std::wstring key = L"Image", std::uint32_t type = 2, std::uint32_t capabilities = 1)
    {
        entry.providerKey = std::move(key);
        entry.sourceTypeValue = type;
        entry.capabilities = capabilities;
    }
    SourceProviderCatalogEntry DescribeProvider() const override { return entry; }
    // Counts the call and keeps the context first, then runs the hook, and builds the instance
    // last. A hook that blocks therefore holds the create inside the factory, before an instance
    // exists.
    std::unique_ptr<ISourceProviderInstance> CreateProvider(const SourceProviderCreateContext& context) override
    {
        ++creates;
        lastContext = context;
        if (beforeCreate)
        {
            beforeCreate();
        }
        return std::make_unique<TestInstance>(log, context.source, descriptorSize);
    }

    SourceProviderCatalogEntry entry;
    std::shared_ptr<InstanceLog> log = std::make_shared<InstanceLog>();
    // Given to each new instance; a value other than the expected size makes the catalog turn the
    // instance down.
    std::uint32_t descriptorSize = kSourceProviderDescriptorSize;
    // Atomic because the racing test enters CreateProvider from two threads at once.
    std::atomic<int> creates = 0;
    std::function<void()> beforeCreate;
    // Keeps the latest context after the create returns, so that tests can use its diagnostic
    // channel and compare its capture consent.
    SourceProviderCreateContext lastContext;
};

// Builds the smallest record the tests need: id, provider key and source type. The other fields
// keep their defaults.
Core::SourceDefinitionRecord Source(std::wstring id, std::wstring key = L"Image", std::uint32_t type = 2)
{
    Core::SourceDefinitionRecord source;
    source.id = std::move(id);
    source.provider_key = std::move(key);
    source.source_type_value = type;
    return source;
}

// Exists to be attached. TestInstance counts the attachment and submits no frames, so the bodies
// serve only to complete the interface.
class NullVideoSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&, const Core::MediaFrameOrigin*) override
    {
        return 0;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Core::MediaFrameOrigin*,
                                                     std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return 0;
    }
    OrvexRuntimeQueueAdmission SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                             const Core::MediaFrameOrigin*,
                                                             const Runtime::Av::GpuFrameRegion&,
                                                             std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return 0;
    }
};

// The audio counterpart, likewise attached and counted but never fed.
class NullAudioSink final : public Runtime::Av::IRuntimeAudioSink
{
public:
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView&,
                                                const Runtime::Av::AudioPlaybackPosition*) override
    {
        return 0;
    }
};

// Each refused factory breaks one rule: no factory, no key, no capabilities, or an unknown source
// type. The separate message keys show which check stopped it.
TEST(SourceProviderCatalogTest, RegistrationChecksTheEntry)
{
    SourceProviderCatalog catalog(false);
    EXPECT_EQ(catalog.RegisterProvider(nullptr).messageKey, L"native.7a6098714ded9c11");
    EXPECT_EQ(catalog.RegisterProvider(std::make_shared<TestFactory>(L"")).messageKey,
              L"native.SourceProviderLifecycle.8af486588cb4");
    EXPECT_EQ(catalog.RegisterProvider(std::make_shared<TestFactory>(L"A", 2, 0)).messageKey,
              L"native.201bead36ff21309");
    EXPECT_EQ(catalog.RegisterProvider(std::make_shared<TestFactory>(L"A", 9999, 1)).messageKey,
              L"native.SourceProviderLifecycle.166dac22e01b");
    ASSERT_TRUE(catalog.RegisterProvider(std::make_shared<TestFactory>(L"Image")).Succeeded());
    // Shares source type 2 with "Image" and is still accepted: the provider key has to be unique,
    // the type does not.
    ASSERT_TRUE(catalog.RegisterProvider(std::make_shared<TestFactory>(L"Color", 2)).Succeeded());
    const SourceProviderResult twice = catalog.RegisterProvider(std::make_shared<TestFactory>(L"Image"));
    EXPECT_EQ(twice.code, 3u);
    EXPECT_EQ(twice.messageKey, L"native.59fd3091e84a8169");

    const std::vector<SourceProviderCatalogEntry> entries = catalog.RegisteredProviders();
    ASSERT_EQ(entries.size(), 2u);
    // "Color" was registered second but is listed first, so the list does not follow the order of
    // registration.
    EXPECT_EQ(entries[0].providerKey, L"Color");
    EXPECT_TRUE(FindRegisteredProvider(entries, L"Image").has_value());
    // Provider keys are matched with their case.
    EXPECT_FALSE(FindRegisteredProvider(entries, L"image").has_value());

    EXPECT_EQ(catalog.UnregisterProvider(L"Missing").messageKey, L"native.55149f7bfe9c00c0");
    SourceProviderSessionSnapshot snapshot;
    ASSERT_TRUE(catalog.CreateSession(Source(L"s"), {}, nullptr, nullptr, snapshot).Succeeded());
    // An open session blocks the removal of its provider, while "Color", which has no session, can
    // go.
    EXPECT_EQ(catalog.UnregisterProvider(L"Image").messageKey, L"native.323e96ab67b7b7f7");
    EXPECT_TRUE(catalog.UnregisterProvider(L"Color").Succeeded());
}

// Walks from the checks made before the factory is asked, through a rejected instance, to a
// session that works, reusing the id "s" to show that failures leave nothing behind.
TEST(SourceProviderCatalogTest, CreationRefusesWhatDoesNotMatch)
{
    SourceProviderCatalog catalog(false);
    auto factory = std::make_shared<TestFactory>();
    ASSERT_TRUE(catalog.RegisterProvider(factory).Succeeded());
    SourceProviderSessionSnapshot snapshot;

    EXPECT_EQ(catalog.CreateSession(Source(L""), {}, nullptr, nullptr, snapshot).messageKey,
              L"native.SourceProviderLifecycle.683f11c44d23");
    EXPECT_EQ(catalog.CreateSession(Source(L"s", L"Other"), {}, nullptr, nullptr, snapshot).messageKey,
              L"native.SourceProviderLifecycle.51a643fc80b0");
    EXPECT_EQ(catalog.CreateSession(Source(L"s", L"Image", 9999), {}, nullptr, nullptr, snapshot).messageKey,
              L"native.2920c9436e463d08");
    // Type 1 is a known type but not the one "Image" was registered with, hence a different
    // message from the unknown 9999 above.
    EXPECT_EQ(catalog.CreateSession(Source(L"s", L"Image", 1), {}, nullptr, nullptr, snapshot).messageKey,
              L"native.5196626cbe8baa90");
    // None of the four refusals got as far as the factory.
    EXPECT_EQ(factory->creates, 0);

    // This time the factory is asked, and the catalog refuses the instance once it sees its
    // descriptor. The instance must then be destroyed and no session may remain under the id.
    factory->descriptorSize = 64;
    const SourceProviderResult wrongSize = catalog.CreateSession(Source(L"s"), {}, nullptr, nullptr, snapshot);
    EXPECT_EQ(wrongSize.code, 1u);
    EXPECT_EQ(wrongSize.messageKey, L"native.bfe241f328a7e0ef");
    EXPECT_EQ(factory->log->deleted, 1);
    EXPECT_EQ(catalog.FindSession(L"s"), nullptr);

    factory->descriptorSize = kSourceProviderDescriptorSize;
    ASSERT_TRUE(catalog.CreateSession(Source(L"s"), {}, nullptr, nullptr, snapshot).Succeeded());
    EXPECT_EQ(snapshot.sourceId, L"s");
    EXPECT_EQ(catalog.CreateSession(Source(L"s"), {}, nullptr, nullptr, snapshot).messageKey,
              L"native.5cef4a07ec51b67a");
    // Each operation on an unknown id has its own message key, so a failure tells which call went
    // astray.
    EXPECT_EQ(catalog.ActivateSession(L"x", 1).messageKey, L"native.SourceProviderLifecycle.c37aafc2b1c1");
    EXPECT_EQ(catalog.DeactivateSession(L"x", 1).messageKey, L"native.SourceProviderLifecycle.1df48d2d8343");
    EXPECT_EQ(catalog.UpdateSessionSettings(L"x", {}, {}).messageKey, L"native.SourceProviderLifecycle.ca5aff67c23a");
    EXPECT_EQ(catalog.ExecuteSessionCommand(L"x", {}).messageKey, L"native.SourceProviderLifecycle.6309ba1d4525");
    EXPECT_EQ(catalog.DestroySession(L"x", std::chrono::milliseconds(0)).messageKey,
              L"native.SourceProviderLifecycle.0ffa83943557");

    const std::uint64_t revision = catalog.PresentationRevision();
    ASSERT_TRUE(catalog.ActivateSession(L"s", 1).Succeeded());
    EXPECT_GT(catalog.PresentationRevision(), revision);
    ASSERT_TRUE(catalog.DestroySession(L"s", std::chrono::milliseconds(0)).Succeeded());
    EXPECT_EQ(catalog.FindSession(L"s"), nullptr);
    // The instance with the wrong descriptor and the destroyed session make two. A third would
    // mean the duplicate create had built an instance before being refused.
    EXPECT_EQ(factory->log->deleted, 2);
}

// Capability value 1 gets the video sink only, 3 gets the audio sink as well. The second half
// follows the consent of source "d" through closing, reopening and pruning.
TEST(SourceProviderCatalogTest, SinksFollowTheCapabilitiesAndCaptureSourcesShareAConsent)
{
    SourceProviderCatalog catalog(false);
    auto video = std::make_shared<TestFactory>(L"Image", 2, 1);
    auto capture = std::make_shared<TestFactory>(L"Display", 3, 3);
    ASSERT_TRUE(catalog.RegisterProvider(video).Succeeded());
    ASSERT_TRUE(catalog.RegisterProvider(capture).Succeeded());
    NullVideoSink videoSink;
    NullAudioSink audioSink;
    SourceProviderSessionSnapshot snapshot;
    ASSERT_TRUE(catalog.CreateSession(Source(L"a"), {}, &videoSink, &audioSink, snapshot).Succeeded());
    EXPECT_EQ(video->log->videoAttached, 1);
    EXPECT_EQ(video->log->audioAttached, 0);
    // The image source gets no consent object, unlike the display source below.
    EXPECT_EQ(video->lastContext.captureConsent, nullptr);

    ASSERT_TRUE(catalog.CreateSession(Source(L"d", L"Display", 3), {}, &videoSink, &audioSink, snapshot).Succeeded());
    EXPECT_EQ(capture->log->audioAttached, 1);
    const auto consent = capture->lastContext.captureConsent;
    ASSERT_NE(consent, nullptr);
    ASSERT_TRUE(catalog.DestroySession(L"d", std::chrono::milliseconds(0)).Succeeded());
    ASSERT_TRUE(catalog.CreateSession(Source(L"d", L"Display", 3), {}, nullptr, nullptr, snapshot).Succeeded());
    // Closing the session did not end the consent: the reopened source with the same id receives
    // the same object.
    EXPECT_EQ(capture->lastContext.captureConsent, consent);
    catalog.PruneCaptureConsents({}); // kept: the session is open
    ASSERT_TRUE(catalog.DestroySession(L"d", std::chrono::milliseconds(0)).Succeeded());
    // With the session closed and the id missing from the list, the consent is dropped, so the
    // next create makes a new one.
    catalog.PruneCaptureConsents({});
    ASSERT_TRUE(catalog.CreateSession(Source(L"d", L"Display", 3), {}, nullptr, nullptr, snapshot).Succeeded());
    EXPECT_NE(capture->lastContext.captureConsent, consent);
}

// Covers the two limits on provider diagnostics: how many lines wait for a drain, and how long one
// line may be.
TEST(SourceProviderCatalogTest, DiagnosticsAreBoundedAndReportTheirOverflow)
{
    SourceProviderCatalog catalog(false);
    auto factory = std::make_shared<TestFactory>();
    ASSERT_TRUE(catalog.RegisterProvider(factory).Succeeded());
    std::vector<std::wstring> received;
    catalog.SetDiagnosticSink([&](const std::wstring& line) { received.push_back(line); });
    SourceProviderSessionSnapshot snapshot;
    ASSERT_TRUE(catalog.CreateSession(Source(L"s"), {}, nullptr, nullptr, snapshot).Succeeded());
    catalog.DrainDiagnostics();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], L"source=s provider=Image provider-requested");

    received.clear();
    // A copy of the channel the provider was given. It stays usable after the create and puts the
    // source and provider in front of each line.
    const auto channel = factory->lastContext.diagnostic;
    for (int index = 0; index < 1500; ++index)
    {
        channel(L"line " + std::to_wstring(index));
    }
    catalog.DrainDiagnostics();
    // The queue holds 1024 lines, so 1500 - 1024 = 476 are dropped. One extra line reporting that
    // number comes first, which makes 1025. The oldest lines are the ones kept: 0 to 1023.
    ASSERT_EQ(received.size(), 1025u);
    EXPECT_EQ(received[0], L"provider-diagnostics-overflow count=476");
    EXPECT_EQ(received[1], L"source=s provider=Image line 0");
    EXPECT_EQ(received[1024], L"source=s provider=Image line 1023");

    received.clear();
    const std::wstring prefix = L"source=s provider=Image ";
    // An ordinary line is cut to 512 characters and one starting with "window-capture-" to 1024.
    // The source and provider prefix comes on top of the limit. Just two lines arrive, so the
    // overflow count was cleared by the drain before.
    channel(std::wstring(2000, L'x'));
    channel(L"window-capture-" + std::wstring(2000, L'y'));
    catalog.DrainDiagnostics();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].size(), prefix.size() + 512);
    EXPECT_EQ(received[1].size(), prefix.size() + 1024);
}

// Forty sessions against a limit of 32 per pass, so one pass cannot reach them all and the next
// has to continue where it stopped.
TEST(SourceProviderCatalogTest, HealthPassesRotateThroughAtMost32Sessions)
{
    SourceProviderCatalog catalog(false);
    auto factory = std::make_shared<TestFactory>();
    ASSERT_TRUE(catalog.RegisterProvider(factory).Succeeded());
    SourceProviderSessionSnapshot snapshot;
    for (int index = 0; index < 40; ++index)
    {
        ASSERT_TRUE(catalog.CreateSession(Source(L"s" + std::to_wstring(index)), {}, nullptr, nullptr, snapshot)
                        .Succeeded());
    }
    // Start from zero, so that calls made while creating the sessions cannot disturb the counts.
    factory->log->healthCalls = 0;
    factory->log->healthBySource.clear();
    catalog.RefreshHealthPass();
    EXPECT_EQ(factory->log->healthCalls, 32);
    catalog.RefreshHealthPass();
    EXPECT_EQ(factory->log->healthCalls, 64); // the last 8, then 24 from the start
    catalog.RefreshHealthPass();
    catalog.RefreshHealthPass();
    catalog.RefreshHealthPass();
    // Five passes of 32 are 160 calls, which is 4 for each of the 40 sessions if the rotation
    // skips and repeats none.
    EXPECT_EQ(factory->log->healthCalls, 160);
    ASSERT_EQ(factory->log->healthBySource.size(), 40u);
    for (const auto& [id, calls] : factory->log->healthBySource)
    {
        EXPECT_EQ(calls, 4) << "every session exactly four times";
    }
    // The fifth pass ended on the last session: the next two start over from the first
    // and between them reach every session.
    factory->log->healthBySource.clear();
    catalog.RefreshHealthPass();
    catalog.RefreshHealthPass();
    EXPECT_EQ(factory->log->healthBySource.size(), 40u);

    // Sessions that go away, wherever the rotation stands, leave it going over the
    // rest: two passes still reach every one of the 36 left.
    for (int index = 0; index < 40; index += 10)
    {
        // Takes out s0, s10, s20 and s30, spread over the ids so that the removals do not all fall
        // on one side of the rotation point.
        ASSERT_TRUE(catalog.DestroySession(L"s" + std::to_wstring(index), std::chrono::milliseconds(500)).Succeeded());
    }
    factory->log->healthBySource.clear();
    catalog.RefreshHealthPass();
    catalog.RefreshHealthPass();
    EXPECT_EQ(factory->log->healthBySource.size(), 36u);
}

// Two threads create the same id. The hook makes sure both are inside the factory together, so the
// duplicate can be found only after both instances are on their way.
TEST(SourceProviderCatalogTest, OnlyOneOfTwoRacingCreatesWins)
{
    SourceProviderCatalog catalog;
    auto factory = std::make_shared<TestFactory>();
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    // A meeting point for the two creates: neither leaves until both have arrived. It needs the
    // catalog to call the factory without a lock that keeps out the other create; with such a lock
    // the first thread would wait here forever. The predicate covers the thread that arrives
    // second and finds the count already at 2.
    factory->beforeCreate = [&] {
        std::unique_lock lock(mutex);
        ++waiting;
        arrived.notify_all();
        arrived.wait(lock, [&] { return waiting == 2; });
    };
    ASSERT_TRUE(catalog.RegisterProvider(factory).Succeeded());
    SourceProviderResult results[2];
    SourceProviderSessionSnapshot snapshots[2];
    std::thread first([&] { results[0] = catalog.CreateSession(Source(L"s"), {}, nullptr, nullptr, snapshots[0]); });
    std::thread second([&] { results[1] = catalog.CreateSession(Source(L"s"), {}, nullptr, nullptr, snapshots[1]); });
    first.join();
    second.join();
    // Two unequal flags mean exactly one success.
    EXPECT_NE(results[0].Succeeded(), results[1].Succeeded());
    const SourceProviderResult& lost = results[0].Succeeded() ? results[1] : results[0];
    EXPECT_EQ(lost.code, 3u);
    // Not the key of the ordinary duplicate refusal: this one belongs to a create that lost after
    // its instance was built.
    EXPECT_EQ(lost.messageKey, L"native.SourceProviderLifecycle.c41803dd6974");
    EXPECT_EQ(catalog.Sessions().size(), 1u);
    // The loser's instance was destroyed, and the winner's is still held by the one session.
    EXPECT_EQ(factory->log->deleted, 1);
}

// The observer factory can be set until a session exists. After that the setter throws, even when
// given an empty function.
TEST(SourceProviderCatalogTest, PlaybackObservationIsConfiguredBeforeSourcesStart)
{
    SourceProviderCatalog catalog(false);
    auto factory = std::make_shared<TestFactory>();
    ASSERT_TRUE(catalog.RegisterProvider(factory).Succeeded());
    catalog.SetPlaybackObserverFactory([](const std::wstring&) { return SourceProviderPlaybackObserverConfig{}; });
    SourceProviderSessionSnapshot snapshot;
    ASSERT_TRUE(catalog.CreateSession(Source(L"s"), {}, nullptr, nullptr, snapshot).Succeeded());
    EXPECT_THROW(catalog.SetPlaybackObserverFactory({}), std::logic_error);
}

// One of three sessions is kept busy, so shutdown has to leave it behind, and the quarantine then
// has to keep it alive past the end of the catalog.
TEST(SourceProviderCatalogTest, ShutdownKeepsOnlyTheSessionThatCannotCloseAndQuarantineKeepsItAlive)
{
    auto factory = std::make_shared<TestFactory>();
    std::vector<std::wstring> received;
    // Declared outside the catalog's scope, as is the received list, because both are used after
    // the catalog is gone.
    SourceProviderCallbackScope stuck;
    {
        SourceProviderCatalog catalog(false);
        ASSERT_TRUE(catalog.RegisterProvider(factory).Succeeded());
        catalog.SetDiagnosticSink([&](const std::wstring& line) { received.push_back(line); });
        SourceProviderSessionSnapshot snapshot;
        for (const wchar_t* id : {L"a", L"b", L"c"})
        {
            ASSERT_TRUE(catalog.CreateSession(Source(id), {}, nullptr, nullptr, snapshot).Succeeded());
        }
        // Being inside a provider callback is what stops "b" from closing; with a zero timeout,
        // shutdown does not wait for it to leave.
        stuck = catalog.FindSession(L"b")->EnterProviderCallback();
        ASSERT_TRUE(stuck.Entered());

        catalog.ShutdownAll(std::chrono::milliseconds(0));
        const std::vector<SourceProviderSessionSnapshot> left = catalog.Sessions();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].sourceId, L"b");
        EXPECT_EQ(left[0].health.statusText, L"Source could not close yet.");
        // The provider stays registered as long as one of its sessions is left.
        EXPECT_EQ(catalog.RegisteredProviders().size(), 1u);
        EXPECT_EQ(factory->log->deleted, 2);

        // The count belongs to the process and not to this catalog, so the test compares it with
        // its earlier value instead of a fixed number.
        const std::uint64_t before = SourceProviderCatalog::ProcessLifetimeQuarantinedSessionCount();
        // No guard for "b": the session must still outlive the catalog.
        catalog.QuarantineFailedSessionsForProcessLifetime({});
        EXPECT_EQ(SourceProviderCatalog::ProcessLifetimeQuarantinedSessionCount(), before + 1);
        EXPECT_TRUE(catalog.Sessions().empty());
        EXPECT_TRUE(catalog.RegisteredProviders().empty());
        // Delivers the queued lines while the catalog still exists; the checks on received below
        // depend on it.
        catalog.DrainDiagnostics();
    }
    EXPECT_EQ(factory->log->deleted, 2); // the stuck instance is never freed
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), L"source=b provider-quarantine-unguarded");
    stuck.Reset(); // the session is still alive to leave
}

// The same stuck session, this time with a guard object supplied for its id. The quarantine has to
// hold on to that object as well as the session.
TEST(SourceProviderCatalogTest, GuardedSessionsTakeAQuarantineSlot)
{
    auto factory = std::make_shared<TestFactory>();
    auto keepAlive = std::make_shared<int>(7);
    SourceProviderCallbackScope stuck;
    {
        SourceProviderCatalog catalog(false);
        ASSERT_TRUE(catalog.RegisterProvider(factory).Succeeded());
        SourceProviderSessionSnapshot snapshot;
        ASSERT_TRUE(catalog.CreateSession(Source(L"g"), {}, nullptr, nullptr, snapshot).Succeeded());
        stuck = catalog.FindSession(L"g")->EnterProviderCallback();
        catalog.ShutdownAll(std::chrono::milliseconds(0));
        catalog.QuarantineFailedSessionsForProcessLifetime({{L"g", keepAlive, true}});
    }
    // One reference is the local variable, the other is the quarantine's, still there after the
    // catalog has been destroyed.
    EXPECT_EQ(keepAlive.use_count(), 2); // the quarantine holds the binding
    // The instance was not destroyed along with the catalog either.
    EXPECT_EQ(factory->log->deleted, 0);
    stuck.Reset();
}

} // namespace
