/*
 * Checks the parts that providers and the catalog are built on: result texts, settings conversion,
 * instance defaults, static registrars, command kinds and render context comparison. The result
 * tests follow a message from provider to user, where technical wording is replaced and details
 * are held back. MinimalInstance reaches the base class's own behaviour by adding next to nothing
 * to it. The comparison tests change one field at a time, so a field left out of the comparison
 * makes its own case fail.
 */
#include "runtime/media/providers/SourceProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime::Providers;

// Paths, addresses, file names and technical words make the whole message give way to one general
// sentence with its own key. Upper case does not let a message through, and the result code is
// kept.
TEST(SourceProviderResultTest, TechnicalMessagesBecomeTheGenericSentence)
{
    for (const wchar_t* text : {L"Cannot read C:\\media\\clip.mov", L"share \\\\server", L"https://example.test",
                                L"An EXCEPTION happened", L"The metallic frame failed", L"Loading libx.so failed",
                                L"Runtime stopped", L"bad payload", L"codec.DLL missing", L"Opening the Pipeline"})
    {
        // Names the failing input in the output. Narrowing character by character is enough here
        // because the inputs are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(text, text + std::wcslen(text)));
        const SourceProviderResult result = MakeProviderResult(8, text);
        EXPECT_EQ(result.message, L"Source status could not be updated.");
        EXPECT_EQ(result.messageKey, L"status.SourceProviderLifecycle.230bbef90ce2");
        EXPECT_EQ(result.code, 8u);
    }
}

// Messages that pass the technical filter keep their text apart from fixed replacements. These
// work on parts of words: the "COM" in "COMPUTER" is swapped too, giving "system imagingPUTER".
// The phrases with "Motion" have to win over the single word "Native", or "Native Motion ready"
// would come out as "Orvex Motion ready".
TEST(SourceProviderResultTest, PlainMessagesKeepTheirWordsWithProductWordingSwapped)
{
    const struct
    {
        const wchar_t* input;
        const wchar_t* output;
    } cases[] = {
        {L"native camera", L"Orvex camera"},
        {L"Native camera", L"Orvex camera"},
        {L"Native MotionTemplate ready", L"Motion Template ready"},
        {L"Native Motion ready", L"Motion ready"},
        {L"native Motion ready", L"Motion ready"},
        {L"COMPUTER and WIC", L"system imagingPUTER and image decoder"},
        {L"Camera is ready.", L"Camera is ready."},
        {L"", L""},
    };
    for (const auto& entry : cases)
    {
        // The technical detail and the native code 77 are passed in only to show that the result
        // carries neither of them.
        const SourceProviderResult result = MakeProviderResult(1, entry.input, L"technical", 77);
        EXPECT_EQ(result.message, entry.output);
        EXPECT_TRUE(result.messageKey.empty());
        EXPECT_TRUE(result.technicalDetail.empty());
        EXPECT_EQ(result.nativeCode, 0u);
    }
}

// Three ways to a result: a known key brings its own text, a caught exception gets a general text
// with the cause in the diagnostic, and an unknown exception has no cause to report.
TEST(SourceProviderResultTest, LocalizedResultsKeepTheirKeyAndExceptionsKeepOnlyADiagnostic)
{
    const SourceProviderResult localized = MakeLocalizedProviderResult(3, L"native.59fd3091e84a8169");
    EXPECT_EQ(localized.message, L"Source support is already available.");
    EXPECT_EQ(localized.messageKey, L"native.59fd3091e84a8169");
    EXPECT_TRUE(localized.Failed());
    // A key without a text is a programming error and throws, so a mistyped key cannot reach the
    // user as an empty message.
    EXPECT_THROW(MakeLocalizedProviderResult(1, L"native.unknownKeyForTest"), std::runtime_error);

    const SourceProviderResult thrown = ExceptionResult("creation", std::runtime_error("x"));
    EXPECT_EQ(thrown.code, 8u);
    EXPECT_EQ(thrown.message, L"Source operation could not be completed.");
    EXPECT_EQ(thrown.messageKey, L"native.b50c62fdaeb3fcf1");
    // The operation name and the exception text are joined here, while the message shown to the
    // user mentions neither.
    EXPECT_EQ(thrown.diagnostic, L"creation: x");

    const SourceProviderResult unknown = UnknownExceptionResult();
    EXPECT_EQ(unknown.messageKey, L"native.SourceProviderLifecycle.32fe5a204b14");
    EXPECT_TRUE(unknown.diagnostic.empty());
    EXPECT_TRUE(OkProviderResult().Succeeded());
}

// State and native code are set beforehand to show that the setters leave them alone.
TEST(SourceProviderResultTest, HealthSettersWriteOnlyTheTexts)
{
    SourceProviderHealthSnapshot health;
    health.state = SourceProviderHealthState::Warning;
    health.nativeCode = 5;
    SetProviderHealthMessage(health, L"status.8612f9eda1526c12");
    EXPECT_EQ(health.statusText, L"Source live.");
    EXPECT_EQ(health.messageKey, L"status.8612f9eda1526c12");
    EXPECT_EQ(health.state, SourceProviderHealthState::Warning);
    EXPECT_EQ(health.nativeCode, 5u);
    // An empty key replaces the old one. Were the old key kept, it would no longer belong to the
    // new text.
    SetProviderHealthText(health, L"Reconnecting", L"");
    EXPECT_EQ(health.statusText, L"Reconnecting");
    EXPECT_TRUE(health.messageKey.empty());
}

// Of 14 records, 8 are left out and 6 pass in their original order. "audio." is a case-sensitive
// prefix, so "audio" and "Audio.volume" pass. The behavior names are matched whole, so
// "behavior.gerro" is dropped and "behavior.gerro.cells" is kept.
TEST(SourceProviderSettingsTest, MixerAndPlacementSettingsAreLeftOut)
{
    std::vector<Core::SourceSettingRecord> records = {
        {L"audio.", Core::SettingValue::Boolean(true)},
        {L"audio.volume", Core::SettingValue::Double(0.5)},
        {L"audio", Core::SettingValue::Int64(4)},
        {L"Audio.volume", Core::SettingValue::Double(0.25)},
        {L"behavior.gerro", Core::SettingValue::Boolean(true)},
        {L"behavior.gerro.cells", Core::SettingValue::Int64(9)},
        {L"behavior.flexy", Core::SettingValue::Boolean(true)},
        {L"behavior.spotlight", Core::SettingValue::Boolean(true)},
        {L"normal.assetRole", Core::SettingValue::Text(L"logo")},
        {L"geometry.videoWidth", Core::SettingValue::Int64(1920)},
        {L"geometry.videoHeight", Core::SettingValue::Int64(1080)},
        {L"token", Core::SettingValue::SecretReference(L"secret-1")},
        {L"url", Core::SettingValue::Text(L"https://example.test")},
    };
    // A kind outside the ones used above: the record still passes, but as None and without its
    // text.
    Core::SettingValue unknownKind;
    unknownKind.kind = static_cast<Core::SettingValueKind>(9);
    unknownKind.textValue = L"ignored";
    records.push_back({L"odd", unknownKind});

    const SourceProviderSettings settings = ToProviderSettings(records);
    ASSERT_EQ(settings.size(), 6u);
    EXPECT_EQ(settings[0].key, L"audio");
    EXPECT_EQ(settings[0].kind, SourceProviderSettingKind::Int64);
    EXPECT_EQ(settings[0].intValue, 4);
    EXPECT_EQ(settings[1].key, L"Audio.volume");
    EXPECT_EQ(settings[1].kind, SourceProviderSettingKind::Double);
    EXPECT_EQ(settings[1].doubleValue, 0.25);
    EXPECT_EQ(settings[2].key, L"behavior.gerro.cells");
    EXPECT_EQ(settings[3].key, L"token");
    EXPECT_EQ(settings[3].kind, SourceProviderSettingKind::Text);
    // The provider gets the reference as plain text; the conversion does not look up what it
    // refers to.
    EXPECT_EQ(settings[3].textValue, L"secret-1");
    EXPECT_EQ(settings[4].textValue, L"https://example.test");
    EXPECT_EQ(settings[5].key, L"odd");
    EXPECT_EQ(settings[5].kind, SourceProviderSettingKind::None);
    EXPECT_TRUE(settings[5].textValue.empty());
}

// The least a class needs to be an instance. It leaves UpdateSettings, ExecuteCommand and
// TryGetPlaybackSnapshot to the base class so that their defaults can be tested, and takes over
// the base constructors so that an observer can be passed in.
class MinimalInstance final : public ISourceProviderInstance
{
public:
    using ISourceProviderInstance::ISourceProviderInstance;
    SourceProviderDescriptor DescribeSourceProvider() const override { return {}; }
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink&) override {}
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) override {}
    void DetachSinks() noexcept override {}
    SourceProviderHealthSnapshot Health() const override { return {}; }
    SourceProviderResult Show() override { return {}; }
    SourceProviderResult Hide() override { return {}; }
    SourceProviderResult Activate() override { return {}; }
    SourceProviderResult Deactivate() override { return {}; }
    SourceProviderResult Destroy() override { return {}; }
    // Opens the base class's publishing step to the tests, which call it from outside.
    void Publish(SourceProviderPlaybackState state, bool flag, bool refresh) const
    {
        PublishPlaybackStateLocked(state, flag, refresh);
    }
};

// What a provider gets without overriding anything: settings and commands are refused with code 1,
// and there is no playback snapshot.
TEST(SourceProviderInstanceTest, DefaultsRefuseSettingsAndCommands)
{
    MinimalInstance instance;
    const SourceProviderResult update = instance.UpdateSettings({}, {});
    EXPECT_EQ(update.code, 1u);
    EXPECT_EQ(update.message, L"Source must be reopened before settings can change.");
    EXPECT_TRUE(update.messageKey.empty());
    const SourceProviderResult command = instance.ExecuteCommand({});
    EXPECT_EQ(command.code, 1u);
    EXPECT_EQ(command.messageKey, L"native.6d6fc271c11dd5e7");
    SourceProviderPlaybackSnapshot playback;
    playback.positionNanoseconds = 3;
    EXPECT_FALSE(instance.TryGetPlaybackSnapshot(playback));
    // On false the caller's snapshot is left as it was, so the 3 set above is still there.
    EXPECT_EQ(playback.positionNanoseconds, 3);
    instance.Publish(1, true, true); // no observer: nothing happens
}

// The publisher is made at the first publish and then reused; the refresh flag asks for a new one.
TEST(SourceProviderInstanceTest, PlaybackPublisherIsMadeOnceAndFailuresAreReported)
{
    int made = 0;
    int published = 0;
    int failures = 0;
    bool fail = false;
    SourceProviderPlaybackObserverConfig observer;
    // The outer function counts how often a publisher is made, the inner one how often it is used.
    // The inner one reads the fail flag by reference, so setting it later also affects a publisher
    // that already exists.
    observer.makePublisher = [&] {
        ++made;
        return SourceProviderPlaybackPublisher([&](SourceProviderPlaybackState, bool) {
            if (fail)
            {
                throw std::runtime_error("publish");
            }
            ++published;
        });
    };
    observer.onPublishFailure = [&] { ++failures; };
    MinimalInstance instance(observer);
    instance.Publish(2, false, false);
    instance.Publish(2, false, false);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(published, 2);
    // With refresh set, a second publisher is made and the state is still published, which brings
    // the published count to 3.
    instance.Publish(2, false, true);
    EXPECT_EQ(made, 2);
    // From here on the publisher throws. The exception does not leave Publish; each one leads to a
    // single call of onPublishFailure, and the published count stays at 3.
    fail = true;
    instance.Publish(3, true, false);
    instance.Publish(3, true, false);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(published, 3);
}

// These three run during static initialization, in the order they are written, and the test below
// depends on that order. The null callback leaves no entry; the null name is stored as an empty
// one.
const SourceProviderStaticRegistrar kFirstRegistrar(L"test.first", [](SourceProviderCatalog&) {});
const SourceProviderStaticRegistrar kNullRegistrar(L"test.null", nullptr);
const SourceProviderStaticRegistrar kUnnamedRegistrar(nullptr, [](SourceProviderCatalog&) {});

// Other registrars may be in the same list, so the test looks up its own entry and checks what
// follows it instead of comparing the whole list.
TEST(SourceProviderRegistrarTest, RegistrarsKeepTheirOrderAndSkipNullCallbacks)
{
    const std::vector<std::wstring> names = StaticSourceProviderRegistrarNames();
    const auto first = std::find(names.begin(), names.end(), L"test.first");
    ASSERT_NE(first, names.end());
    // Makes sure there is an element behind the first one before it is read.
    ASSERT_NE(first + 1, names.end());
    // The unnamed registrar comes right after "test.first", because the one with the null callback
    // between them was skipped.
    EXPECT_EQ(*(first + 1), L"");
    EXPECT_EQ(std::find(names.begin(), names.end(), L"test.null"), names.end());
}

// Tests both ends of the groups 100 to 105, 120 to 124 and 130 to 134, then the numbers directly
// outside them, where a bound that is off by one would show.
TEST(SourceProviderCommandTest, LiveOnlyKinds)
{
    for (std::uint32_t kind : {100u, 105u, 120u, 124u, 130u, 134u})
    {
        EXPECT_TRUE(IsLiveOnlySourceProviderCommand(kind)) << kind;
    }
    for (std::uint32_t kind : {1u, 99u, 106u, 119u, 125u, 129u, 135u, 200u})
    {
        EXPECT_FALSE(IsLiveOnlySourceProviderCommand(kind)) << kind;
    }
}

// Fixes the default values first, then shows that a difference in any one listed field makes two
// contexts unequal, whichever side it is on.
TEST(SourceProviderRenderContextTest, DefaultsAndEveryFieldCounts)
{
    const SourceProviderRuntimeRenderContext defaults;
    EXPECT_EQ(defaults.appearanceTheme, L"dark");
    EXPECT_EQ(defaults.brandFont, L"Arial");
    EXPECT_EQ(defaults.brandColors[0], L"#FF0000");
    EXPECT_EQ(defaults.brandColors[1], L"#0000FF");
    EXPECT_EQ(defaults.brandColors[2], L"#FFFFFF");
    EXPECT_EQ(defaults.brandColors[3], L"#FFFFFF");
    EXPECT_TRUE(defaults.isPrimarySource);
    EXPECT_TRUE(defaults.isPresented);
    EXPECT_TRUE(SourceProviderRenderContextEqual(defaults, defaults));

    using Change = void (*)(SourceProviderRuntimeRenderContext&);
    // One change per entry, applied to a fresh default context. A new field in the context needs
    // an entry here, or leaving it out of the comparison would go unnoticed.
    const Change changes[] = {
        [](SourceProviderRuntimeRenderContext& c) { c.gpuDeviceRevision = 1; },
        [](SourceProviderRuntimeRenderContext& c) { c.gpuDevice.registryId = 7; },
        [](SourceProviderRuntimeRenderContext& c) { c.gpuDevice.reservedIdentity2 = 1; },
        [](SourceProviderRuntimeRenderContext& c) { c.appearanceTheme = L"light"; },
        [](SourceProviderRuntimeRenderContext& c) { c.brandColors[3] = L"#000000"; },
        [](SourceProviderRuntimeRenderContext& c) { c.layoutId = L"L"; },
        [](SourceProviderRuntimeRenderContext& c) { c.gridSlotCount = 2; },
        [](SourceProviderRuntimeRenderContext& c) { c.spotlightRouteKindFlag = true; },
        [](SourceProviderRuntimeRenderContext& c) { c.directRenderSettings.color_details = L"x"; },
        [](SourceProviderRuntimeRenderContext& c) { c.frameId = L"f"; },
        [](SourceProviderRuntimeRenderContext& c) { c.isPreview = true; },
        [](SourceProviderRuntimeRenderContext& c) { c.isPrimarySource = false; },
        [](SourceProviderRuntimeRenderContext& c) { c.isPresented = false; },
        [](SourceProviderRuntimeRenderContext& c) { c.layoutContexts.emplace_back(); },
    };
    for (std::size_t index = 0; index < std::size(changes); ++index)
    {
        SourceProviderRuntimeRenderContext changed;
        changes[index](changed);
        EXPECT_FALSE(SourceProviderRenderContextEqual(defaults, changed)) << index;
        EXPECT_FALSE(SourceProviderRenderContextEqual(changed, defaults)) << index;
    }

    // Cells are compared by content and not just by number: both contexts have two, and one
    // differing width in the second is enough to make them unequal.
    SourceProviderRuntimeRenderContext withCells;
    withCells.layoutContexts.resize(2);
    SourceProviderRuntimeRenderContext otherCells = withCells;
    EXPECT_TRUE(SourceProviderRenderContextEqual(withCells, otherCells));
    otherCells.layoutContexts[1].canvasWidth = 1920;
    EXPECT_FALSE(SourceProviderRenderContextEqual(withCells, otherCells));
}

// The size may differ, here 32 against 0, while the backend and even a reserved field must match.
TEST(SourceProviderRenderContextTest, GpuIdentityIgnoresOnlyTheSizeAndNeverMatchesNull)
{
    OrvexGpuDeviceIdentity left{};
    OrvexGpuDeviceIdentity right{};
    left.size = 32;
    EXPECT_TRUE(GpuDeviceIdentityEqual(&left, &right));
    right.backend = static_cast<OrvexGpuBackend>(3);
    EXPECT_FALSE(GpuDeviceIdentityEqual(&left, &right));
    // Copying resets the backend changed above, so the reserved field is the only difference left.
    right = left;
    right.reservedIdentity = 1;
    EXPECT_FALSE(GpuDeviceIdentityEqual(&left, &right));
    // A null on either side gives false instead of being read.
    EXPECT_FALSE(GpuDeviceIdentityEqual(nullptr, &right));
    EXPECT_FALSE(GpuDeviceIdentityEqual(&left, nullptr));
}

} // namespace
