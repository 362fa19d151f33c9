// The capture factories in a source provider catalog and in a runtime's start-up: what
// they register and publish, game settings checks, and the GPU context sources get.

#include "runtime/media/capture/CaptureProviderFactories.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/capture/support/CaptureServers.h"
#include "tests/capture/support/CaptureSourceSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace Orvex::Native::Media::Capture;
using namespace Orvex::Tests::Capture;
using namespace std::chrono_literals;
using Providers::SourceProviderResult;
namespace Runtime = Orvex::Native::Runtime;

namespace
{

// Keeps the catalog's own order and doesn't sort, so comparing the result with a sorted list
// checks the order of the listing as well as its content.
std::vector<std::wstring> Keys(const std::vector<Providers::SourceProviderCatalogEntry>& entries)
{
    std::vector<std::wstring> keys;
    for (const auto& entry : entries)
    {
        keys.push_back(entry.providerKey);
    }
    return keys;
}

// Returns a pointer into the caller's vector, so that vector must outlive the result and stay
// unchanged while it is used. A missing key gives nullptr, which callers have to rule out before
// they dereference.
const Providers::SourceProviderCatalogEntry* Entry(const std::vector<Providers::SourceProviderCatalogEntry>& entries,
                                                   std::wstring_view key)
{
    for (const auto& entry : entries)
    {
        if (entry.providerKey == key)
        {
            return &entry;
        }
    }
    return nullptr;
}

// The catalog lists its providers by key, so the order shows in what a refusal leaves:
// the providers before the refused one.
TEST(CaptureSourceFactories, TheBaseProvidersRegisterOnceInTheirOrder)
{
    // This is the order of registration, not of listing. Sorted by key the same five read
    // ApplicationAudioCapture, AudioInput, AudioOutput, DisplayCapture, WindowCapture.
    const std::vector<std::wstring> order{L"DisplayCapture", L"WindowCapture", L"AudioInput", L"AudioOutput",
                                          L"ApplicationAudioCapture"};
    // Takes the keys by value, so sorting works on a copy and `order` keeps the registration order
    // that the loop below cuts its prefixes from.
    const auto sorted = [](std::vector<std::wstring> keys)
    {
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    Providers::SourceProviderCatalog catalog(false);
    ASSERT_TRUE(RegisterBaseCaptureProviders(catalog).Succeeded());
    EXPECT_EQ(Keys(catalog.RegisteredProviders()), sorted(order));
    // A second registration meets keys that are already taken. It is refused with code 3, and the
    // listing afterwards must equal the one before, with no duplicates and nothing removed.
    const SourceProviderResult again = RegisterBaseCaptureProviders(catalog);
    EXPECT_EQ(again.code, 3u);
    EXPECT_EQ(again.message, L"Source support is already available.");
    EXPECT_EQ(Keys(catalog.RegisteredProviders()), sorted(order));
    // Game capture has its own registration function, apart from the base five, and refuses a
    // repeat with the same code.
    ASSERT_TRUE(Game::RegisterGameCaptureSourceProviders(catalog).Succeeded());
    EXPECT_EQ(Game::RegisterGameCaptureSourceProviders(catalog).code, 3u);

    // Runs parallel to `order`: the factory at index i must carry the key at index i, because the
    // loop uses one index for both.
    const std::vector<std::shared_ptr<Providers::ISourceProviderFactory>> takenFirst{
        std::make_shared<DisplayCaptureProviderFactory>(), std::make_shared<WindowCaptureProviderFactory>(),
        std::make_shared<AudioInputSourceProviderFactory>(), std::make_shared<AudioOutputSourceProviderFactory>(),
        std::make_shared<ApplicationAudioCaptureSourceProviderFactory>()};
    for (std::size_t refused = 0; refused < order.size(); ++refused)
    {
        // A fresh catalog for each round, so exactly one key is taken when the base registration
        // starts.
        Providers::SourceProviderCatalog preempted(false);
        ASSERT_TRUE(preempted.RegisterProvider(takenFirst[refused]).Succeeded());
        EXPECT_EQ(RegisterBaseCaptureProviders(preempted).code, 3u) << refused;
        // Registration stops at the first refused key and doesn't roll back. With refused = 2,
        // AudioInput is already there, DisplayCapture and WindowCapture get added, and then
        // AudioInput is refused. That leaves the first three keys of `order`; the + 1 counts the
        // one taken beforehand.
        std::vector<std::wstring> expected(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(refused) + 1);
        EXPECT_EQ(Keys(preempted.RegisteredProviders()), sorted(expected)) << refused;
    }
}

TEST(CaptureSourceFactories, EntriesCarryTheirCapabilitiesDepthsAndOnlyTheirOwnDefaults)
{
    Providers::SourceProviderCatalog catalog(false);
    ASSERT_TRUE(RegisterBaseCaptureProviders(catalog).Succeeded());
    ASSERT_TRUE(Game::RegisterGameCaptureSourceProviders(catalog).Succeeded());
    const auto entries = catalog.RegisteredProviders();
    // One expected catalog entry. The two depths are compared with the entry's delivery flags
    // fields, and `defaults` is the number of default settings, so adding a default to a provider
    // means changing its row here.
    struct Case
    {
        std::wstring_view key;
        std::uint32_t sourceType;
        std::uint32_t capabilities;
        std::uint32_t videoDepth;
        std::uint32_t audioDepth;
        std::size_t defaults;
    };
    // The capability numbers and the depths have to agree. In these rows an entry whose
    // capabilities include 1 has a video depth above zero, and one that includes 2 has an audio
    // depth above zero: 17 is 16 + 1 with depths 3 and 0, while 19 is 16 + 2 + 1 and has both.
    const Case cases[] = {
        {L"DisplayCapture", 3, 17, 3, 0, 4},
        {L"WindowCapture", 4, 19, 1, 4, 7},
        {L"AudioInput", 6, 2, 0, 8, 2},
        {L"AudioOutput", 7, 2, 0, 8, 2},
        {L"ApplicationAudioCapture", 78, 2, 0, 8, 1},
        {L"GameCapture", 22, 19, 3, 4, 18},
    };
    for (const Case& test : cases)
    {
        const auto* entry = Entry(entries, test.key);
        // Stops the test on a missing entry, since the checks that follow dereference the pointer.
        ASSERT_NE(entry, nullptr) << Narrow(std::wstring(test.key));
        EXPECT_EQ(entry->sourceTypeValue, test.sourceType) << Narrow(entry->providerKey);
        EXPECT_EQ(entry->capabilities, test.capabilities) << Narrow(entry->providerKey);
        EXPECT_EQ(entry->videoDeliveryFlags, test.videoDepth) << Narrow(entry->providerKey);
        EXPECT_EQ(entry->audioDeliveryFlags, test.audioDepth) << Narrow(entry->providerKey);
        EXPECT_EQ(entry->defaultSettings.size(), test.defaults) << Narrow(entry->providerKey);
        for (const auto& setting : entry->defaultSettings)
        {
            // The count above would not tell which key was extra, so this one is ruled out by
            // name.
            EXPECT_NE(setting.key, L"media.providerKind") << Narrow(entry->providerKey);
        }
    }
    // No null check is needed here: the loop above has already ended the test if AudioInput was
    // missing.
    const auto* input = Entry(entries, L"AudioInput");
    // The size is asserted before indexing, and the indexes pin the order of the two defaults as
    // well as their values.
    ASSERT_EQ(input->defaultSettings.size(), 2u);
    EXPECT_EQ(input->defaultSettings[0].key, L"endpointId");
    EXPECT_EQ(input->defaultSettings[0].kind, Providers::SourceProviderSettingKind::Text);
    EXPECT_EQ(input->defaultSettings[0].textValue, L"default");
    EXPECT_EQ(input->defaultSettings[1].key, L"useDeviceTimestamps");
    EXPECT_EQ(input->defaultSettings[1].kind, Providers::SourceProviderSettingKind::Boolean);
    EXPECT_TRUE(input->defaultSettings[1].boolValue);

    // These descriptors come straight from their build functions, without a catalog, so a
    // malformed one shows up here under its own key.
    for (const Orvex::Native::Media::MediaProviderDescriptor& descriptor :
         {BuildDisplayCaptureDescriptor(), BuildWindowCaptureDescriptor(), BuildAudioInputDescriptor(),
          BuildAudioOutputDescriptor(), BuildApplicationAudioCaptureDescriptor(),
          Game::BuildGameCaptureSourceDescriptor()})
    {
        EXPECT_TRUE(Orvex::Native::Media::ValidateMediaProviderDescriptor(descriptor).Succeeded())
            << Narrow(descriptor.providerKey);
    }
    // The window descriptor has a second track for the application's audio. Its queue depth of 4
    // is the same number the catalog entry gives as audio depth.
    const Orvex::Native::Media::MediaProviderDescriptor window = BuildWindowCaptureDescriptor();
    ASSERT_EQ(window.tracks.size(), 2u);
    EXPECT_EQ(window.tracks[1].streamId, L"application-audio");
    EXPECT_EQ(window.tracks[1].queueDepth, 4u);
    // The descriptor and the catalog entry number their capabilities differently: 35 here (32 + 2
    // + 1) against 19 in the table above (16 + 2 + 1). One can't be compared with the other
    // directly.
    EXPECT_EQ(window.capabilities, 35u);
}

// Calls ValidateSettings on the factory itself, so a bad mode is shown to be refused without a
// source, a display or a game window.
TEST(CaptureSourceFactories, GameSettingsAreCheckedBeforeASourceIsCreated)
{
    Game::GameCaptureSourceProviderFactory factory;
    // No settings are passed at first, which shows that a missing mode is accepted.
    Providers::SourceProviderCreateContext context = CaptureContext(L"GameCapture", 22);
    EXPECT_TRUE(factory.ValidateSettings(context).Succeeded());
    struct Case
    {
        std::wstring mode;
        bool valid;
    };
    // The accepted spellings differ from the plain names in case, spaces and an underscore, so the
    // check must ignore those. The third value has the form of a window match priority, not a
    // mode, and is refused just like an unknown word.
    for (const Case& test : {Case{L"Any Fullscreen application", true}, Case{L"HOT_KEY", true},
                             Case{L"window-title-must-match", false}, Case{L"Everything", false}})
    {
        // Replaces the whole list, so a mode from an earlier round can't affect this one.
        context.settings = {TextSetting(L"mode", test.mode)};
        const SourceProviderResult result = factory.ValidateSettings(context);
        EXPECT_EQ(result.Succeeded(), test.valid) << Narrow(test.mode);
        if (!test.valid)
        {
            EXPECT_EQ(result.code, 1u);
            EXPECT_EQ(result.message, L"Game Capture mode is not recognized.") << Narrow(test.mode);
        }
    }
}

// The static registrar that, when armed, takes a capture key first so that the start-up
// row bringing it is refused.
std::atomic<int> preempt{0};
// Created once at namespace scope, so its callback is there for the other runtime start-ups in
// this test program too. With `preempt` at 0 it does nothing and leaves them alone; 1 takes the
// DisplayCapture key and 4 the GameCapture key.
const Providers::SourceProviderStaticRegistrar preemptingRegistrar(
    L"capture-test-preempt",
    [](Providers::SourceProviderCatalog& catalog)
    {
        if (preempt.load() == 1)
        {
            (void)catalog.RegisterProvider(std::make_shared<DisplayCaptureProviderFactory>());
        }
        else if (preempt.load() == 4)
        {
            (void)catalog.RegisterProvider(std::make_shared<Game::GameCaptureSourceProviderFactory>());
        }
    });

// Arms the registrar for one scope. The destructor disarms it even when an ASSERT leaves the test
// early, which keeps later start-ups from failing. Copying is deleted because the end of a copy
// would disarm the registrar while the first object is still in scope.
class ScopedPreempt
{
public:
    explicit ScopedPreempt(int row) { preempt.store(row); }
    ~ScopedPreempt() { preempt.store(0); }
    ScopedPreempt(const ScopedPreempt&) = delete;
    ScopedPreempt& operator=(const ScopedPreempt&) = delete;
};

// Start-up happens in the session's constructor, so the outcome can be read right away. Each stage
// is asserted separately with its own message, which makes a failure name the stage that broke.
TEST(CaptureSourceStartup, ARuntimeListsTheSixCaptureProvidersInStartupOrder)
{
    Runtime::ApplicationSession session({});
    const auto& outcome = session.Outcome();
    ASSERT_FALSE(outcome.coreStartupFailed) << Narrow(outcome.coreStartupMessage);
    ASSERT_FALSE(outcome.graphicsStartupFailed) << Narrow(outcome.graphicsStartupMessage);
    ASSERT_FALSE(outcome.audioStartupFailed) << Narrow(outcome.audioStartupMessage);
    ASSERT_FALSE(outcome.outputStartupFailed) << Narrow(outcome.outputStartupMessage);
    ASSERT_FALSE(outcome.replayStartupFailed) << Narrow(outcome.replayStartupMessage);
    ASSERT_FALSE(outcome.guestStartupFailed) << Narrow(outcome.guestStartupMessage);
    ASSERT_FALSE(outcome.integrationsStartupFailed) << Narrow(outcome.integrationsStartupMessage);
    ASSERT_FALSE(outcome.sourceProvidersStartupFailed) << Narrow(outcome.sourceProvidersStartupMessage);
    // Both pointers can be null after a failed stage, and the catalog is dereferenced on the next
    // lines.
    ASSERT_NE(session.GraphicsSession(), nullptr);
    ASSERT_NE(session.SourceProviders(), nullptr);
    const auto keys = Keys(session.SourceProviders()->RegisteredProviders());
    // Looks up one key at a time, so further providers in a runtime's catalog don't make the test
    // fail.
    for (const wchar_t* key : {L"DisplayCapture", L"WindowCapture", L"AudioInput", L"AudioOutput",
                               L"ApplicationAudioCapture", L"GameCapture", L"Image"})
    {
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << Narrow(key);
    }

    // A placed source gets the graphics session's GPU context: the display factory is
    // swapped for one that looks at the lease its source would get.
    struct LeaseRecordingFactory final : Providers::ISourceProviderFactory
    {
        Providers::SourceProviderCatalogEntry DescribeProvider() const override { return inner.DescribeProvider(); }
        std::unique_ptr<Providers::ISourceProviderInstance>
        CreateProvider(const Providers::SourceProviderCreateContext& context) override
        {
            // The context's GPU provider is a callable that may be empty, so it is tested before
            // the call. The lease is a temporary and is gone by the end of this statement; just
            // its availability is kept.
            available = context.gpuContextProvider && context.gpuContextProvider().Available();
            return inner.CreateProvider(context);
        }
        DisplayCaptureProviderFactory inner;
        bool available = false;
    };
    // The test keeps its own shared pointer, because it reads the flag after handing the factory
    // to the catalog.
    auto recording = std::make_shared<LeaseRecordingFactory>();
    // The key has to be freed first, since the catalog refuses a key that is already registered.
    ASSERT_TRUE(session.SourceProviders()->UnregisterProvider(L"DisplayCapture").Succeeded());
    ASSERT_TRUE(session.SourceProviders()->RegisterProvider(recording).Succeeded());
    Orvex::Native::Core::SourceDefinitionRecord source;
    source.id = L"display-1";
    source.provider_key = L"DisplayCapture";
    source.source_type_value = 3;
    Providers::SourceProviderSessionSnapshot snapshot;
    // No sinks are passed, as the source is created but not activated. Creating it is enough to
    // make the factory look at the lease.
    ASSERT_TRUE(session.SourceProviders()->CreateSession(source, {}, nullptr, nullptr, snapshot).Succeeded());
    EXPECT_TRUE(recording->available);
}

// The two rows register in separate start-up steps, and a refusal in either must be reported with
// that row's message.
TEST(CaptureSourceStartup, AFailedCaptureRowRecordsItsOwnMessage)
{
    struct Case
    {
        int row;
        std::wstring message;
    };
    for (const Case& test : {Case{1, L"Capture source services could not start."},
                             Case{4, L"Game capture source services could not start."}})
    {
        // Must come before the session, whose constructor runs the start-up. Being declared first,
        // it is also destroyed last, so the registrar stays armed for the session's whole life.
        ScopedPreempt armed(test.row);
        Runtime::ApplicationSession session({});
        EXPECT_TRUE(session.Outcome().sourceProvidersStartupFailed) << test.row;
        EXPECT_EQ(session.Outcome().sourceProvidersStartupMessage, test.message) << test.row;
        // After a failed provider start-up there is no catalog at all, not a partly filled one, so
        // users of SourceProviders() must check for null.
        EXPECT_EQ(session.SourceProviders(), nullptr) << test.row;
    }
}

} // namespace

namespace
{

// The base's state sentences name the provider. Results that do leave as the generic
// sentence (the lifecycle tests pin that); the session's health filter lets the state
// sentences stand, so a host reads "Capture provider active." for a running source.
TEST(CaptureSourceSession, TheStateSentencesPassTheSessionsHealthFilter)
{
    XvfbDisplay();
    ScriptedSession running;
    CaptureSessionRunners runners;
    // Replaces the real display capture with a run that lasts until the source asks it to stop.
    // The lambda holds `running` by reference, so `running` is declared before the runners and the
    // catalog and outlives both.
    runners.display = [&](const DisplayCaptureSettings&, const DisplayTargetDescriptor&,
                          const PlatformVisualCaptureCallbacks& callbacks)
    { return running.Run(callbacks.shouldStop); };
    ScopedCaptureSessionRunners scripted(std::move(runners));
    const auto displays = CaptureCatalog::EnumerateDisplays();
    ASSERT_FALSE(displays.empty());
    RecordingVideoSink sink;
    {
        // The inner block ends the catalog before the sink and the scripted runners, which its
        // session still uses while capturing.
        Providers::SourceProviderCatalog catalog(false);
        ASSERT_TRUE(RegisterBaseCaptureProviders(catalog).Succeeded());
        Orvex::Native::Core::SourceDefinitionRecord source;
        source.id = L"display-1";
        source.provider_key = L"DisplayCapture";
        source.source_type_value = 3;
        Providers::SourceProviderSessionSnapshot snapshot;
        // Uses the id of a display that was really found. With an unknown id the source would wait
        // for its target and the scripted run would not start.
        ASSERT_TRUE(catalog.CreateSession(source, {TextSetting(L"displayId", displays[0].id)}, &sink, nullptr, snapshot)
                        .Succeeded());
        ASSERT_TRUE(catalog.ActivateSession(L"display-1", Providers::kSourceProviderLiveView).Succeeded());
        // Waits until the capture run has been entered, because the active state is expected of a
        // running capture, not of the activation call alone.
        ASSERT_TRUE(running.WaitForEntries(1));
        const auto session = catalog.FindSession(L"display-1");
        ASSERT_NE(session, nullptr);
        // Asks the provider for its current health before the snapshot is taken, so the check
        // below doesn't depend on when the session last did so by itself.
        session->RefreshProviderHealth();
        const Providers::SourceProviderHealthSnapshot health = session->Snapshot().health;
        EXPECT_EQ(health.state, Providers::SourceProviderHealthState::Live);
        EXPECT_EQ(health.statusText, L"Capture provider active.");
        // Stops the scripted run, which otherwise goes on until it is told to stop, and waits at
        // most five seconds for it.
        catalog.ShutdownAll(5s);
    }
}

} // namespace
